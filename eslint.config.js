// Lint for the page scripts, their tests and the scripts the shell injects into pages.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/**', 'node_modules/**', 'dist/**'] },
  js.configs.recommended,
  {
    files: ['ui/**/*.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    // Injected into our pages by the native side: browser globals, no modules.
    files: ['runtime/webkit/bridge.js', 'services/link_opening/click_rule.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
  },
  {
    files: ['vite.config.js', 'eslint.config.js', 'bench/**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // Page tests run in Node and hand functions to the page under test to run there.
    files: ['tests/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
