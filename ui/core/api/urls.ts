import { DEFAULT_BACKEND_URL } from '../settings';

/** Strips every trailing "/"; an empty value falls back to the default backend. */
export function normalizeBaseUrl(url: string | null | undefined): string {
  const trimmed = (url ?? '').trim().replace(/\/+$/, '');
  return trimmed === '' ? DEFAULT_BACKEND_URL : trimmed;
}

/**
 * A service on the loopback host may answer on "localhost" but not on "127.0.0.1" or the
 * reverse (IPv6 versus IPv4 listeners); the other spelling is the fallback. Other hosts have none.
 */
export function buildFallbackBaseUrl(baseUrl: string): string | null {
  let url: URL;
  try {
    url = new URL(baseUrl);
  } catch {
    return null;
  }
  const other =
    url.hostname === 'localhost' ? '127.0.0.1' : url.hostname === '127.0.0.1' ? 'localhost' : null;
  if (!other) return null;
  const port = url.port ? `:${url.port}` : '';
  const path = url.pathname === '/' ? '' : url.pathname.replace(/\/+$/, '');
  return `${url.protocol}//${other}${port}${path}`;
}
