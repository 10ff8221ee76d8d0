/**
 * The floating panel's page. It follows sign-in and sign-out in the main window through the
 * storage event and renders nothing until a user is signed in.
 */
import { lazy, Suspense, useEffect } from 'react';
import { AUTH_STORAGE_KEY, useAuthStore } from '../../core/auth/useAuthStore';
import { effectiveRole } from '../../core/app/navigation';

const FloaterPage = lazy(() => import('./FloaterPage'));
const QcFloaterPage = lazy(() => import('../qc/floater/QcFloaterPage'));

export default function FloaterRoute() {
  const user = useAuthStore((s) => s.user);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === AUTH_STORAGE_KEY) void useAuthStore.persist.rehydrate();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  if (!isAuthenticated || !user) return null;
  if (effectiveRole(user) === 'qc_reviewer') {
    return (
      <Suspense fallback={null}>
        <QcFloaterPage key={user.id} userId={user.id} />
      </Suspense>
    );
  }
  return (
    <Suspense fallback={null}>
      <FloaterPage key={user.id} userId={user.id} />
    </Suspense>
  );
}
