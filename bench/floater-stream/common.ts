// What the panel benchmarks share: order statistics, and the program launched against the
// bench's own services with a new radiologist signed in and the floating panel open.
import { DesktopApp } from '../../e2e/support/desktop.ts';
import type { Devstack } from '../../e2e/support/devstack.ts';
import { signUpNewRadiologist } from '../../e2e/support/page.ts';

/** The nearest-rank percentile `p` (0–100) of `values`; NaN when there are none. */
export function percentile(values: number[], p: number): number {
  if (values.length === 0) return Number.NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.max(1, Math.ceil((p / 100) * sorted.length));
  return sorted[rank - 1];
}

export const ms = (value: number) => (Number.isFinite(value) ? `${value.toFixed(1)} ms` : 'n/a');

export const ratio = (a: number, b: number) => (Number.isFinite(a / b) ? (a / b).toFixed(2) : 'n/a');

/** "p50 … p95 … max …" of `values`. */
export function spread(values: number[]): string {
  return `p50 ${ms(percentile(values, 50))}, p95 ${ms(percentile(values, 95))}, max ${ms(percentile(values, 100))}`;
}

/** Launches the program, signs a new radiologist up and opens the panel collapsed; the driver is left on the panel's page. */
export async function launchWithPanel(name: string, stack: Devstack): Promise<DesktopApp> {
  const app = await DesktopApp.launch({ name, devstack: stack });
  try {
    await signUpNewRadiologist(app, 'Bench Radiologist');
    await app.call('open_floater_window', { expand: false });
    await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
    return app;
  } catch (error) {
    await app.recordFailure(error);
    await app.close();
    throw error;
  }
}
