/** The entry of every page: a development bridge when no plug-in is there, then the page itself. */
export async function startPage(
  loadMock: () => Promise<{ installMock(): void }>,
  loadPage: () => Promise<{ default: () => void }>,
): Promise<void> {
  if (window.__JUCE__ === undefined) (await loadMock()).installMock();
  (await loadPage()).default();
}
