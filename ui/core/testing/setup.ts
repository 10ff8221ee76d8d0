import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

// Rendered trees and stored values do not leak from one test into the next.
afterEach(() => {
  cleanup();
  globalThis.localStorage?.clear();
});
