import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The development server's policy; the shell sends the production policy with every document.
const DEV_CONTENT_SECURITY_POLICY =
  "default-src 'self'; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval'; connect-src * ws: wss:;";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: '/',
  server: {
    host: '127.0.0.1',
    port: 5173,
    strictPort: true,
    headers: { 'Content-Security-Policy': DEV_CONTENT_SECURITY_POLICY },
  },
  build: {
    target: 'es2022',
    sourcemap: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'jsdom',
    include: ['{core,services,dictation,workspace}/**/*.test.{ts,tsx}'],
    // Run against the live services by scripts/test-contract.
    exclude: ['services/contract/**', '**/node_modules/**'],
    restoreMocks: true,
    setupFiles: ['core/testing/setup.ts'],
  },
});
