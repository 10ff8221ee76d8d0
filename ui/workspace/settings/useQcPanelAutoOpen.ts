import { useEffect } from 'react';
import { invoke, isDesktopShell } from '../../core/host';

/** How long after the QC settings page shows the floating panel is asked for. */
export const QC_PANEL_AUTO_OPEN_MS = 500;

/**
 * Asks for the floating panel, not expanded, shortly after the page shows; leaving the page first
 * cancels the request.
 */
export function useQcPanelAutoOpen(): void {
  useEffect(() => {
    // A plain browser has no floating panel to open.
    if (!isDesktopShell()) return;
    const timer = setTimeout(() => {
      invoke('open_floater_window', { expand: false }).catch((error: unknown) => {
        console.error('Failed to auto-open QC floater:', error);
      });
    }, QC_PANEL_AUTO_OPEN_MS);
    return () => clearTimeout(timer);
  }, []);
}
