/** The archive page with the providers it needs, for its tests. */
import { render } from '@testing-library/react';
import { DialogProvider } from '../../../core/app/DialogProvider';
import { NotificationProvider } from '../../../core/app/NotificationProvider';
import { ReportsPage } from './ReportsPage';

export function showReportsPage() {
  return render(
    <NotificationProvider>
      <DialogProvider>
        <ReportsPage />
      </DialogProvider>
    </NotificationProvider>,
  );
}
