import { useEffect, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { useAuthStore } from '../auth/useAuthStore';
import type { Role } from '../records/types';
import { FullScreenSpinner } from '../ui';
import { effectiveRole, homeRoute } from './navigation';

export const AUTH_READY_LIMIT_MS = 10_000;

/**
 * Shows `children` to a signed-in user. While the identity provider has not reported yet (at most
 * 10 s) it waits; after that it decides from the stored session, so a silent provider never
 * blocks the window.
 */
export function AuthGate({ children, fallback = null }: { children: ReactNode; fallback?: ReactNode }) {
  const authReady = useAuthStore((s) => s.authReady);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const isLoading = useAuthStore((s) => s.isLoading);
  const [gaveUp, setGaveUp] = useState(false);

  useEffect(() => {
    if (authReady) return;
    const timer = setTimeout(() => setGaveUp(true), AUTH_READY_LIMIT_MS);
    return () => clearTimeout(timer);
  }, [authReady]);

  if (!authReady && !gaveUp) return <FullScreenSpinner label="Loading..." />;
  if (!isAuthenticated) return <>{fallback}</>;
  if (isLoading) return <FullScreenSpinner label="Loading..." />;
  return <>{children}</>;
}

/** Shows `children` only to the admitted roles; anyone else is sent home (or to `redirectTo`). */
export function RoleGate({ roles, redirectTo, children }: { roles: Role[]; redirectTo?: string; children: ReactNode }) {
  const user = useAuthStore((s) => s.user);
  const navigate = useNavigate();
  const role = effectiveRole(user);
  const admitted = roles.includes(role);

  useEffect(() => {
    if (user && !admitted) void navigate(redirectTo ?? homeRoute(role), { replace: true });
  }, [user, admitted, redirectTo, role, navigate]);

  return user && admitted ? <>{children}</> : null;
}
