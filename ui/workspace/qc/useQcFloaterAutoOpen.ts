import { useEffect } from 'react';
import { invoke, isDesktopShell } from '../../core/host';

/** How long after a QC page shows the floating panel is asked for. */
export const QC_FLOATER_AUTO_OPEN_MS = 500;

/** Opens the floating panel, collapsed, shortly after a QC page is shown. */
export function useQcFloaterAutoOpen(): void {
  useEffect(() => {
    // A plain browser has no floating panel to open.
    if (!isDesktopShell()) return;
    const timer = setTimeout(() => {
      invoke('open_floater_window', { expand: false }).catch((error: unknown) => {
        console.error('Failed to auto-open QC floater:', error);
      });
    }, QC_FLOATER_AUTO_OPEN_MS);
    return () => clearTimeout(timer);
  }, []);
}
