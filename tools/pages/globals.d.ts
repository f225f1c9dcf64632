/** What the checks read from a page that runs on the development bridge. */
interface Window {
  __JUCE__?: { initialisationData?: Record<string, unknown[]> };
  mockParameters?: string[];
  mockLog?: Array<{ native?: string; params?: unknown[]; relay?: string; event?: string; value?: unknown }>;
}
