import { defineConfig } from 'vitest/config';

// The services against the running local services (scripts/test-contract starts them). One file
// at a time: the files share the services' data.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['services/contract/**/*.contract.test.ts'],
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 30_000,
    restoreMocks: true,
  },
});
