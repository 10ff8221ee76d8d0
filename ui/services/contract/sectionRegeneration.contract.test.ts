import { beforeAll, describe, expect, it } from 'vitest';
import { reportService, type StreamCallbacks } from '../report';
import { loadTemplateChoices, templateService } from '../templates';
import { createSectionRegeneration, type SectionRegeneration } from '../../workspace/report/sectionRegeneration';
import { extractSectionBody } from '../../workspace/report/sections';
import { parseReportText, serializeReport } from '../../workspace/report/reportDocument';
import { createAccount, useAccount, type Account } from './support';

const DICTATION =
  '58 year old male. CT abdomen and pelvis with contrast. History of right flank pain. ' +
  'Liver is enlarged measuring 17 cm. Left kidney shows a 6 mm calculus. Spleen is normal. No free fluid.';

let account: Account;

beforeAll(async () => {
  account = await createAccount();
  await useAccount(account);
});

/** Stream callbacks that hand the section events to `regeneration` and keep the stored text. */
function callbacksFor(regeneration: SectionRegeneration | null) {
  const seen: { reportId?: number; stored?: string; errors: string[] } = { errors: [] };
  const callbacks: StreamCallbacks = {
    onReportId: (id) => {
      seen.reportId = id;
    },
    onNodeComplete: (node, data) => {
      if (node === 'format_and_store') seen.stored = data.restructure_report;
    },
    onInterrupt: () => {},
    onDone: () => {},
    onError: (message) => {
      seen.errors.push(message);
    },
    ...(regeneration?.handlers ?? {}),
  };
  return { callbacks, seen };
}

const meaningful = (lines: string[]) => lines.map((line) => line.trim()).filter(Boolean);

async function generatedReport() {
  const { callbacks, seen } = callbacksFor(null);
  await expect(reportService.generateReportStream(DICTATION, account.uid, callbacks)).resolves.toBe('done');
  expect(seen.reportId).toBeGreaterThan(0);
  expect(seen.stored).toBeTruthy();
  return { id: seen.reportId as number, text: seen.stored as string };
}

describe('applying the backend’s section-by-section regeneration', () => {
  it('the working text gets the regenerated sections the backend stored, and the difference names the new line', async () => {
    const { id, text } = await generatedReport();
    const regeneration = createSectionRegeneration(text);
    const { callbacks, seen } = callbacksFor(regeneration);

    await expect(
      reportService.surgicalRegenerateStream('add that the gallbladder is normal', id, account.uid, callbacks),
    ).resolves.toBe('done');
    expect(seen.errors).toEqual([]);
    expect(regeneration.fullRebuildNeeded()).toBe(false);

    const result = regeneration.finish();
    expect(result.changedSections.length).toBeGreaterThan(0);
    expect(result.view.added.join('\n')).toMatch(/gallbladder is normal/i);
    for (const section of result.changedSections) {
      expect(meaningful(extractSectionBody(result.workingText, section))).toEqual(
        meaningful(extractSectionBody(seen.stored as string, section)),
      );
    }
    // Nothing was lost on the way: every line the backend stored is in the working text.
    const working = new Set(meaningful(result.workingText.split('\n')));
    expect(meaningful((seen.stored as string).split('\n')).filter((line) => !working.has(line))).toEqual([]);

    // The regenerated report opens in the editor and saves back to a text that opens the same.
    const doc = parseReportText(result.workingText);
    expect(parseReportText(serializeReport(doc))).toEqual(doc);
  });

  it.each([
    { instruction: 'rewrite the whole report', why: 'a plan that rewrites everything' },
    { instruction: 'make it sound more confident', why: 'an instruction the backend cannot place' },
  ])('$why needs a full rebuild and leaves the text as it was', async ({ instruction }) => {
    const { id, text } = await generatedReport();
    const regeneration = createSectionRegeneration(text);
    const { callbacks } = callbacksFor(regeneration);
    await expect(reportService.surgicalRegenerateStream(instruction, id, account.uid, callbacks)).resolves.toBe('done');
    expect(regeneration.fullRebuildNeeded()).toBe(true);
    expect(regeneration.finish()).toMatchObject({ changedSections: [], workingText: text });
  });
});

describe('template choices for the floating panel', () => {
  it('paging until the reported total gives every system template once', async () => {
    const systemTotal = (await templateService.getSystemTemplates({ page: 1, page_size: 1, is_active: true })).total;
    const own = await templateService.getTemplates();
    const choices = await loadTemplateChoices(templateService, { untilTotal: true });
    expect(systemTotal).toBeGreaterThan(0);
    expect(choices).toHaveLength(own.length + systemTotal);
    expect(new Set(choices.map((choice) => choice.id)).size).toBe(choices.length);
    expect(choices).toEqual(await loadTemplateChoices(templateService));
  });
});
