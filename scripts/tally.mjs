// Sums the JUnit XML files of every test suite into one line: "N passed, N failed".
// A suite that ran but wrote no results is passed on the command line by its name, one that ran
// out of time as "timeout:<name>"; each counts as one failure.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

const [dir, ...missing] = process.argv.slice(2);
let passed = 0;
let failed = 0;
const failures = [];

function files(path) {
  return readdirSync(path).flatMap((name) => {
    const full = join(path, name);
    return statSync(full).isDirectory() ? files(full) : name.endsWith('.xml') ? [full] : [];
  });
}

for (const file of files(dir)) {
  const xml = readFileSync(file, 'utf8');
  const cases = xml.match(/<testcase\b[^>]*?(\/>|>[\s\S]*?<\/testcase>)/g) ?? [];
  for (const testcase of cases) {
    if (/<skipped\b/.test(testcase) || /status="(disabled|notrun)"/.test(testcase)) {
      if (/status="notrun"/.test(testcase)) {
        failed += 1;
        failures.push(`${file}: ${testcase.match(/name="([^"]*)"/)?.[1]} (not run)`);
      }
      continue;
    }
    if (/<(failure|error)\b/.test(testcase)) {
      failed += 1;
      // The failure's message, on one line and short, so that the summary alone tells what broke.
      const message = testcase.match(/<(?:failure|error)\b[^>]*\bmessage="([^"]*)"/)?.[1]
        ?.replace(/&#10;|&#xA;|\s+/gi, ' ')
        .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&')
        .trim().slice(0, 900);
      failures.push(`${file}: ${testcase.match(/name="([^"]*)"/)?.[1]}${message ? `\n      ${message}` : ''}`);
    } else {
      passed += 1;
    }
  }
}
for (const name of missing) {
  failed += 1;
  failures.push(
    name.startsWith('timeout:')
      ? `${name.slice('timeout:'.length)}: the suite did not finish within its time limit`
      : `${name}: the suite wrote no results`,
  );
}
if (failures.length) {
  console.log('Failed:');
  for (const line of failures) console.log(`  ${line}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
