/** Draws a library screen with the providers and router it needs, for its tests. */
import type { ReactElement } from 'react';
import { render } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { DialogProvider } from '../../../core/app/DialogProvider';
import { NotificationProvider } from '../../../core/app/NotificationProvider';

function Where() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

/** The screen at `path` matched by `route`; the current path shows in the "location" test id. */
export function showWithProviders(screen: ReactElement, { path = '/', route = '*' }: { path?: string; route?: string } = {}) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <NotificationProvider>
        <DialogProvider>
          <Routes>
            <Route path={route} element={screen} />
            <Route path="*" element={null} />
          </Routes>
          <Where />
        </DialogProvider>
      </NotificationProvider>
    </MemoryRouter>,
  );
}
