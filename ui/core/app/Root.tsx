import { BrowserRouter } from 'react-router';
import { TooltipProvider } from '../ui';
import { App } from './App';
import { DialogProvider } from './DialogProvider';
import { NotificationProvider } from './NotificationProvider';

/** The providers every screen relies on, outermost first. */
export function Root() {
  return (
    <NotificationProvider>
      <DialogProvider>
        <TooltipProvider delayDuration={300}>
          <BrowserRouter>
            <App />
          </BrowserRouter>
        </TooltipProvider>
      </DialogProvider>
    </NotificationProvider>
  );
}
