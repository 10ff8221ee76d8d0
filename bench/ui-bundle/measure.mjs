// Follows the static imports of each route's chunk in Vite's manifest (what the browser must
// fetch before the route can show) and prints gzip sizes per chunk and in total.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const dist = process.argv[2];
const manifest = JSON.parse(readFileSync(join(dist, '.vite', 'manifest.json'), 'utf8'));
const entryKey = Object.keys(manifest).find((key) => manifest[key].isEntry);

const ROUTES = [
  { name: 'floating panel (/floater)', goalKb: 150, screens: ['workspace/floater/FloaterRoute.tsx'] },
  { name: 'main window, signed in (/)', goalKb: 250, screens: ['workspace/main/MainWindowShell.tsx', 'workspace/main/MainPage.tsx'] },
  { name: 'main window, sign-in (/auth)', goalKb: 250, screens: ['core/auth/AuthPage.tsx'] },
];

function closure(keys) {
  const seen = new Set();
  const visit = (key) => {
    if (seen.has(key)) return;
    if (!manifest[key]) throw new Error(`no chunk for ${key} in the manifest`);
    seen.add(key);
    for (const next of manifest[key].imports ?? []) visit(next);
  };
  keys.forEach(visit);
  return seen;
}

const gz = (file) => gzipSync(readFileSync(join(dist, file))).length;
const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(7);

for (const route of ROUTES) {
  const files = new Set();
  for (const key of closure([entryKey, ...route.screens])) {
    files.add(manifest[key].file);
    for (const css of manifest[key].css ?? []) files.add(css);
  }
  const sizes = [...files].map((file) => ({ file, size: gz(file) })).sort((a, b) => b.size - a.size);
  const total = sizes.reduce((sum, { size }) => sum + size, 0);
  console.log(`\n${route.name}: ${sizes.length} files`);
  for (const { file, size } of sizes) console.log(`  ${kb(size)} KB  ${file}`);
  const ratio = total / (route.goalKb * 1024);
  console.log(`  ${kb(total)} KB  total gzip; goal ${route.goalKb} KB; ratio ${ratio.toFixed(2)} (${ratio <= 1 ? 'within' : 'over'} the goal)`);
}
