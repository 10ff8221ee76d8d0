import { useEffect, useState } from 'react';
import { useNotification } from '../../core/app/NotificationProvider';
import { useAppStore } from '../../core/app/useAppStore';
import { isDesktopShell, listen } from '../../core/host';
import { DashboardPage } from '../dashboard/DashboardPage';
import { LibraryPage } from '../library/LibraryPage';
import { SettingsPage } from '../settings/SettingsPage';
import { MeaningGuardCard, PasteFormatCard } from '../report/safeCopyCards';
import { readDraft } from '../floater/floaterDraft';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { ReportsPage } from './archive/ReportsPage';
import { openFloaterWindow } from './floaterWindow';

/** How long after the page shows the floating panel is asked for. */
export const FLOATER_AUTO_OPEN_MS = 500;

const LIBRARY_SECTIONS = ['library_templates', 'library_macros', 'library_physicians'];

/** What the shell sends with "open-report-with-validation". */
interface OpenReportPayload {
  report_id: number;
  open_validation: boolean;
}

function isOpenReportPayload(value: unknown): value is OpenReportPayload {
  const payload = value as Partial<OpenReportPayload> | null;
  return typeof payload?.report_id === 'number' && Number.isInteger(payload.report_id) && payload.report_id > 0;
}

function Section({ section }: { section: string }) {
  if (section === 'reports') return <ReportsPage />;
  if (section === 'settings') return <MainSettings />;
  if (LIBRARY_SECTIONS.includes(section)) return <LibraryPage section={section} />;
  return <DashboardPage />;
}

/** The settings section, with the copy cards; the paste preview shows the panel's current report when there is one. */
function MainSettings() {
  const userId = useAuthStore((s) => s.user?.id);
  const [panelReport] = useState(() => (userId ? readDraft(userId)?.reportText || undefined : undefined));
  return (
    <SettingsPage>
      <PasteFormatCard reportText={panelReport} />
      <MeaningGuardCard />
    </SettingsPage>
  );
}

/** The route "/" page: one section at a time, picked by the app store; it opens the floating panel. */
export default function MainPage() {
  const section = useAppStore((s) => s.currentSection);
  const notify = useNotification();

  useEffect(() => {
    // A plain browser (the development server, browser tests) has no floating panel to open.
    if (!isDesktopShell()) return;
    const timer = setTimeout(() => {
      openFloaterWindow(false, notify).catch((error: unknown) => {
        console.error('Failed to auto-open floater:', error);
      });
    }, FLOATER_AUTO_OPEN_MS);
    return () => clearTimeout(timer);
  }, [notify]);

  useEffect(
    () =>
      listen<unknown>('open-report-with-validation', ({ payload }) => {
        if (!isOpenReportPayload(payload)) {
          console.error('Ignoring open-report-with-validation without a report id:', payload);
          return;
        }
        const app = useAppStore.getState();
        app.setPendingReportValidation({ reportId: payload.report_id, openValidation: payload.open_validation === true });
        app.setCurrentSection('reports');
      }),
    [],
  );

  return <Section section={section} />;
}
