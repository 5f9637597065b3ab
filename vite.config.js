// Page build: two documents, their scripts, the shared shell module and the
// four display-face files. The native build embeds the output folder as is.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

// Served names under /fonts/ → files of the npm typeface package.
const fontFiles = {
  'fraunces-400.woff2': 'fraunces-latin-400-normal.woff2',
  'fraunces-500.woff2': 'fraunces-latin-500-normal.woff2',
  'fraunces-600.woff2': 'fraunces-latin-600-normal.woff2',
  'fraunces-400-italic.woff2': 'fraunces-latin-400-italic.woff2',
};

function displayFaceFiles() {
  const packageDir = dirname(require.resolve('@fontsource/fraunces/package.json'));
  return {
    name: 'display-face-files',
    generateBundle() {
      for (const [served, packaged] of Object.entries(fontFiles)) {
        this.emitFile({
          type: 'asset',
          fileName: `fonts/${served}`,
          source: readFileSync(resolve(packageDir, 'files', packaged)),
        });
      }
    },
  };
}

// The documents live beside their scripts in the source tree but are served
// from the root of the page origin.
function documentsAtRoot() {
  return {
    name: 'documents-at-root',
    enforce: 'post',
    generateBundle(_options, bundle) {
      for (const file of Object.values(bundle)) {
        if (file.type === 'asset' && file.fileName.endsWith('.html')) {
          file.fileName = file.fileName.split('/').pop();
        }
      }
    },
  };
}

export default defineConfig({
  root: resolve(here, 'ui'),
  base: '/',
  publicDir: false,
  plugins: [displayFaceFiles(), documentsAtRoot()],
  build: {
    outDir: process.env.VELUMETRA_PAGES_OUT ?? resolve(here, 'build/pages'),
    emptyOutDir: true,
    assetsDir: 'assets',
    // Keep the fonts as files of their own: the style sheet refers to them by /fonts/ path.
    assetsInlineLimit: 0,
    // No <link rel="modulepreload">: the pages' scripts come from the executable itself, so a
    // preload gains nothing, and with one the web engine warned at every start that the shared
    // script it had preloaded went unused.
    modulePreload: false,
    rollupOptions: {
      // The style sheet names the display faces by their served /fonts/ paths.
      external: [/^\/fonts\//],
      input: {
        main: resolve(here, 'ui/control/index.html'),
        overlay: resolve(here, 'ui/overlay/overlay.html'),
      },
      // What both pages share travels in one script, `event-<hash>.js`: the native build knows
      // the pages by three scripts and allows exactly those.
      output: {
        manualChunks: (id) =>
          id.startsWith(resolve(here, 'ui/shared') + '/') ? 'event' : undefined,
      },
    },
  },
});
