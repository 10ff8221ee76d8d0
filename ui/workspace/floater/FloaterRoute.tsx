/**
 * The floating panel's page. It follows sign-in and sign-out in the main window through the
 * storage event and renders nothing until a user is signed in.
 */
import { lazy, Suspense, useEffect } from 'react';
import { ClipboardCheck } from 'lucide-react';
import { AUTH_STORAGE_KEY, useAuthStore } from '../../core/auth/useAuthStore';
import { effectiveRole } from '../../core/app/navigation';

const FloaterPage = lazy(() => import('./FloaterPage'));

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
      <div className="flex h-screen items-center justify-center bg-transparent p-2">
        <div role="status" className="flex items-center gap-2 rounded-full border border-line bg-surface px-4 py-2 text-body text-fg shadow-card">
          <ClipboardCheck size={16} className="text-accent" />
          QC floating panel
        </div>
      </div>
    );
  }
  return (
    <Suspense fallback={null}>
      <FloaterPage key={user.id} userId={user.id} />
    </Suspense>
  );
}
