/**
 * An ESLint formatter that writes JUnit XML: one test case per linted file, failed when the file
 * has errors, so the lint counts in the test command's total.
 */
const escape = (text) =>
  String(text).replace(/[<>&"']/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' })[c]);

export default function junit(results, context) {
  const cwd = context?.cwd ?? process.cwd();
  const cases = results.map((result) => {
    const name = result.filePath.startsWith(cwd) ? result.filePath.slice(cwd.length + 1) : result.filePath;
    const errors = result.messages.filter((m) => m.severity === 2 || m.fatal);
    if (errors.length === 0) return `    <testcase classname="eslint" name="${escape(name)}"/>`;
    const text = errors.map((m) => `${m.line}:${m.column} ${m.message} (${m.ruleId ?? 'parse'})`).join('\n');
    return (
      `    <testcase classname="eslint" name="${escape(name)}">\n` +
      `      <failure message="${errors.length} lint error(s)">${escape(text)}</failure>\n` +
      `    </testcase>`
    );
  });
  const failures = results.filter((r) => r.errorCount > 0).length;
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n' +
    `<testsuites>\n  <testsuite name="ui-eslint" tests="${results.length}" failures="${failures}">\n` +
    `${cases.join('\n')}\n  </testsuite>\n</testsuites>\n`
  );
}
