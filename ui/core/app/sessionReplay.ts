/**
 * The session-replay tag. It is loaded only when a project identifier is configured; builds
 * without one (development, tests) load nothing from the vendor.
 */
export function loadSessionReplay(projectId: string): void {
  if (!projectId || !/^[a-z0-9]+$/i.test(projectId)) return;
  const queue = window as unknown as { clarity?: ((...args: unknown[]) => void) & { q?: unknown[][] } };
  queue.clarity ??= Object.assign((...args: unknown[]) => {
    (queue.clarity!.q ??= []).push(args);
  });
  const script = document.createElement('script');
  script.async = true;
  script.src = `https://www.clarity.ms/tag/${projectId}`;
  document.head.appendChild(script);
}
