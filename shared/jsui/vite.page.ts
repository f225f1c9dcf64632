import { homedir } from "node:os";
import { join } from "node:path";
import type { UserConfig } from "vite";

/** JUCE's own front end of the web bridge, from the JUCE checkout that the build uses. */
function juceFrontEnd(): string {
  const juce = process.env.KESTRUNE_JUCE_DIR || join(homedir(), ".cache", "kestrune", "deps", "juce");
  return join(juce, "modules", "juce_gui_extra", "native", "javascript", "index.js");
}

export interface PageOptions {
  /** Compile-time constants, for pages that build one set of sources in more than one way. */
  define?: Record<string, string>;
  /** Where a development build goes when the build system names no folder; the page's own dist by default. */
  outDir?: string;
}

/** The build of one page: everything bundled into index.html's folder, relative addresses, no outside loads. */
export function pageConfig(pageDir: string, devPort: number, options: PageOptions = {}): UserConfig {
  return {
    root: pageDir,
    define: options.define ?? {},
    base: "./",
    resolve: { alias: { "juce-frontend": juceFrontEnd() } },
    oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
    server: { port: devPort, strictPort: true, host: "localhost" },
    build: {
      outDir: process.env.KESTRUNE_PAGE_OUT || options.outDir || join(pageDir, "dist"),
      emptyOutDir: true,
      target: "es2020",
      modulePreload: false,
      cssCodeSplit: false,
      assetsInlineLimit: 0,
      reportCompressedSize: false,
      rollupOptions: {
        // JUCE's front end carries an eval for Android's user scripts, which these pages never reach.
        onwarn(warning, warn) {
          if (warning.code === "EVAL" && warning.id?.includes("check_native_interop")) return;
          warn(warning);
        },
      },
    },
  };
}
