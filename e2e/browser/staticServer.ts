/**
 * Serves a built UI folder on loopback; unknown paths get index.html, as the router expects, and
 * every answer carries `headers` (for example the shell's content security policy).
 */
import { createServer, type Server } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

export async function serveFolder(root: string, port: number, headers: Record<string, string> = {}): Promise<Server> {
  const base = normalize(root + sep);
  const server = createServer((request, response) => {
    void (async () => {
      const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
      // No icon: answering without one keeps the page's console free of a 404.
      if (path === '/favicon.ico') return void response.writeHead(204).end();
      const file = normalize(join(base, path));
      const inside = file.startsWith(base) && extname(file) !== '';
      const served = inside ? file : join(base, 'index.html');
      try {
        const body = await readFile(served);
        response.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(served)] ?? 'application/octet-stream' });
        response.end(body);
      } catch {
        response.writeHead(404).end();
      }
    })();
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return server;
}
