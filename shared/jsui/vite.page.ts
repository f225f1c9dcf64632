import { homedir } from "node:os";
import { join } from "node:path";
import type { Plugin, UserConfig } from "vite";

/** JUCE's own front end of the web bridge, from the JUCE checkout that the build uses. */
function juceFrontEnd(): string {
  const juce = process.env.KESTRUNE_JUCE_DIR || join(homedir(), ".cache", "kestrune", "deps", "juce");
  return join(juce, "modules", "juce_gui_extra", "native", "javascript", "index.js");
}

/**
 * Every page's index.html, the same for all products but for the title: the build takes it as its entry and the
 * development server answers it at the page's address, so no page keeps a copy of its own.
 */
function indexPage(title: string): Plugin {
  const html = `<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <meta name="color-scheme" content="dark light" />
    <title>${title}</title>
    <style>
      html,
      body {
        margin: 0;
        background: #0f1315;
      }
    </style>
  </head>
  <body>
    <script type="module" src="./src/main.ts"></script>
  </body>
</html>
`;
  let entry = "";
  return {
    name: "kestrune-index-page",
    enforce: "pre",
    configResolved(config) {
      entry = join(config.root, "index.html");
    },
    resolveId: (id) => (id === entry ? id : null),
    load: (id) => (id === entry ? html : null),
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = req.url?.split("?")[0];
        if (path !== "/" && path !== "/index.html") return next();
        server
          .transformIndexHtml(req.url ?? "/", html, req.originalUrl)
          .then((page) => {
            res.setHeader("Content-Type", "text/html");
            res.end(page);
          })
          .catch(next);
      });
    },
  };
}

export interface PageOptions {
  /** Compile-time constants, for pages that build one set of sources in more than one way. */
  define?: Record<string, string>;
  /** Where a development build goes when the build system names no folder; the page's own dist by default. */
  outDir?: string;
}

/**
 * The build of one page, titled as the product: everything bundled into one folder with its index.html, relative
 * addresses, no outside loads.
 */
export function pageConfig(
  title: string,
  pageDir: string,
  devPort: number,
  options: PageOptions = {},
): UserConfig {
  return {
    root: pageDir,
    plugins: [indexPage(title)],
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
