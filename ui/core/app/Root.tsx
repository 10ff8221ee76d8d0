import { BrowserRouter } from 'react-router';
import { App } from './App';
import { DialogProvider } from './DialogProvider';
import { NotificationProvider } from './NotificationProvider';

/** The providers every screen relies on, outermost first. */
export function Root() {
  return (
    <NotificationProvider>
      <DialogProvider>
        <BrowserRouter>
          <App />
        </BrowserRouter>
      </DialogProvider>
    </NotificationProvider>
  );
}
