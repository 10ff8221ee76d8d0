import { lazy, Suspense, useEffect, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation } from 'react-router';
import { AuthGate, RoleGate } from './guards';
import { ADMIN_ROLES, HAS_ACCOUNT_KEY, landingRoute, MAIN_ROLES, QC_ROLES } from './navigation';
import { ConnectivityScreen, coversPath } from './ConnectivityScreen';
import { connectivityWatcher } from './connectivity';
import { useStartupEffects } from './useStartupEffects';
import { readStorage } from '../storage';
import { FullScreenSpinner } from '../ui';

// Each screen is its own chunk: the floating panel's page never loads the main window's screens.
const AuthPage = lazy(() => import('../auth/AuthPage').then((m) => ({ default: m.AuthPage })));
const MainWindowShell = lazy(() => import('../../workspace/main/MainWindowShell'));
const MainPage = lazy(() => import('../../workspace/main/MainPage'));
const QcDashboardPage = lazy(() => import('../../workspace/qc/QcDashboardPage'));
const QcReviewPage = lazy(() => import('../../workspace/qc/QcReviewPage'));
const QcHistoryPage = lazy(() => import('../../workspace/qc/QcHistoryPage'));
const QcSettingsPage = lazy(() => import('../../workspace/settings/QcSettingsPage'));
const OnboardingPage = lazy(() => import('../../workspace/onboarding/OnboardingPage'));
const MacroDetailPage = lazy(() => import('../../workspace/library/MacroDetailPage'));
const InsightsPage = lazy(() => import('../../workspace/insights/InsightsPage'));
const FloaterRoute = lazy(() => import('../../workspace/floater/FloaterRoute'));

function Guarded({ roles, children, toLanding = false }: { roles: string[]; children: ReactNode; toLanding?: boolean }) {
  const fallback = toLanding ? <Navigate to={landingRoute(readStorage(HAS_ACCOUNT_KEY) === '1')} replace /> : <AuthPage />;
  return (
    <AuthGate fallback={fallback}>
      <RoleGate roles={roles}>
        <MainWindowShell>{children}</MainWindowShell>
      </RoleGate>
    </AuthGate>
  );
}

function Connectivity() {
  const { pathname } = useLocation();
  useEffect(() => connectivityWatcher.start(), []);
  return coversPath(pathname) ? <ConnectivityScreen watcher={connectivityWatcher} /> : null;
}

export function App() {
  useStartupEffects();
  return (
    <>
      <Suspense fallback={<FullScreenSpinner label="Loading..." />}>
        <Routes>
          <Route path="/" element={<Guarded roles={MAIN_ROLES} toLanding><MainPage /></Guarded>} />
          <Route path="/qc-dashboard" element={<Guarded roles={QC_ROLES}><QcDashboardPage /></Guarded>} />
          <Route path="/qc-review" element={<Guarded roles={QC_ROLES}><QcReviewPage /></Guarded>} />
          <Route path="/qc-history" element={<Guarded roles={QC_ROLES}><QcHistoryPage /></Guarded>} />
          <Route path="/qc-settings" element={<Guarded roles={QC_ROLES}><QcSettingsPage /></Guarded>} />
          <Route path="/onboarding" element={<OnboardingPage />} />
          <Route path="/macros/:id" element={<Guarded roles={MAIN_ROLES}><MacroDetailPage /></Guarded>} />
          <Route path="/insights" element={<Guarded roles={ADMIN_ROLES}><InsightsPage /></Guarded>} />
          <Route path="/auth" element={<AuthPage />} />
          <Route path="/floater" element={<FloaterRoute />} />
          {/* The desktop shell opens the main window on its entry document. */}
          <Route path="/index.html" element={<Navigate to="/" replace />} />
          <Route path="*" element={null} />
        </Routes>
      </Suspense>
      <Connectivity />
    </>
  );
}
