import { describe, expect, it } from 'vitest';
import { ACTS, actIndex, paceComment, rangeById, RANGES } from './content';
import { firstName, metaParts, stripDoctorTitle } from './names';
import { formatBest, formatFactor, personalBest, speedFactor } from './personalBest';
import { canClaim, looksLikeEmail, onboardingRecord, profileChanges, signupData } from './claim';
import { defaultCtx } from './journeyRecord';
import { SAMPLE_CASES, sampleCaseFor } from './sampleCases';
import { previewFor, templatesFor } from './templatePreviews';

describe('the name rule', () => {
  it.each([
    ['dr. Priya Nair', 'Priya Nair'],
    ['DR   Priya', 'Priya'],
    ['dR. ', ''],
    ['Dr.', 'Dr.'],
    ['Dr.Priya', 'Dr.Priya'],
    ['Drake Ochoa', 'Drake Ochoa'],
    ['Dr', 'Dr'],
    ['Andre Dr. Lee', 'Andre Dr. Lee'],
  ])('"%s" keeps "%s"', (typed, kept) => {
    expect(stripDoctorTitle(typed)).toBe(kept);
  });

  it.each([
    ['  Priya  Nair ', 'Priya'],
    ['', 'Doctor'],
    ['   ', 'Doctor'],
  ])('the first name of "%s" is %s', (name, first) => {
    expect(firstName(name)).toBe(first);
  });

  it('shows only the parts that are set in the meta line', () => {
    expect(metaParts('Priya Nair', 'Nuclear medicine')).toEqual(['Dr. Priya Nair', 'Nuclear medicine']);
    expect(metaParts('', 'Nuclear medicine')).toEqual(['Nuclear medicine']);
    expect(metaParts('Priya', '')).toEqual(['Dr. Priya']);
  });
});

describe('acts, ranges and pace', () => {
  it('puts the payoff and the claim in the fourth act', () => {
    expect(ACTS.map((act) => act.name)).toEqual(['Identity', 'Challenge', 'Sandbox', 'Payoff', 'Templates', 'Launch']);
    expect(actIndex('payoff')).toBe(3);
    expect(actIndex('claim')).toBe(3);
    expect(actIndex('launch')).toBe(5);
  });

  it('finds a range by its id, with its percentage and tag', () => {
    expect(RANGES).toHaveLength(6);
    expect(rangeById('30-40')).toMatchObject({ label: '30–40', percent: 90, tag: "We're dealing with a heavy hitter." });
    expect(rangeById(undefined)).toBeUndefined();
  });

  it.each([
    [1, 'Fast hands. Most rads can\'t touch that.'],
    [7, 'Fast hands. Most rads can\'t touch that.'],
    [8, "Quick. That's a genuinely strong pace."],
    [12, "Quick. That's a genuinely strong pace."],
    [13, 'Right in the pocket — the honest average.'],
    [16, 'Right in the pocket — the honest average.'],
    [17, "Thorough. You clearly don't cut corners."],
    [19, "Thorough. You clearly don't cut corners."],
    [20, "Careful and complete. Nobody's rushing you."],
  ])('comments on %i minutes per report', (minutes, comment) => {
    expect(paceComment(minutes)).toBe(comment);
  });
});

describe('the personal best', () => {
  it.each([
    // dictation seconds, average minutes, personal best, factor
    ['no dictation at 15 min: 50 s, factor capped at 12', 0, 15, 50, 12],
    ['70 s at 1 min', 70, 1, 33, 1.8],
    ['a long dictation is cut to 110 s', 300, 20, 110, 10.9],
    ['a short dictation counts as 40 s', 5, 10, 40, 12],
    ['an unset average counts as 15 min', 60, undefined, 60, 12],
    ['a 10-minute average and a 90 s dictation', 90, 10, 90, 6.7],
    ['the best stays 10 s under a one-minute average', 200, 1, 33, 1.8],
  ])('%s', (_, seconds, minutes, best, factor) => {
    const time = personalBest(seconds, minutes);
    expect(time).toBe(best);
    expect(speedFactor(minutes ?? 15, time)).toBe(factor);
  });

  it('counts an average under a minute as a minute and keeps the factor at least 1.5', () => {
    expect(personalBest(40, 0.5)).toBe(33);
    expect(speedFactor(1, 55)).toBe(1.5);
  });

  it.each([
    [50, '0m 50s'],
    [102, '1m 42s'],
    [65, '1m 05s'],
  ])('shows %i s as %s', (seconds, text) => {
    expect(formatBest(seconds)).toBe(text);
  });

  it.each([
    [12, '12'],
    [1.8, '1.8'],
    [3, '3'],
  ])('shows the factor %d as %s', (factor, text) => {
    expect(formatFactor(factor)).toBe(text);
  });
});

describe('the claim form', () => {
  it.each([
    ['ana@clinic.org', true],
    [' ana@clinic.org ', true],
    ['ana@clinic', false],
    ['@clinic.org', false],
    ['ana@.org', false],
    ['ana@clinic.', false],
    ['ana clinic.org', false],
  ])('"%s" has the form of an address: %s', (email, ok) => {
    expect(looksLikeEmail(email)).toBe(ok);
  });

  it.each([
    ['signed out, good address and password', { signedIn: false, busy: false, email: 'a@b.co', password: 'secret' }, true],
    ['signed out, five-character password', { signedIn: false, busy: false, email: 'a@b.co', password: 'short' }, false],
    ['signed out, no dot after the at sign', { signedIn: false, busy: false, email: 'a@bco', password: 'secret' }, false],
    ['signed out, busy', { signedIn: false, busy: true, email: 'a@b.co', password: 'secret' }, false],
    ['signed in, empty fields', { signedIn: true, busy: false, email: '', password: '' }, true],
    ['signed in, busy', { signedIn: true, busy: true, email: '', password: '' }, false],
  ])('%s: enabled %s', (_, input, enabled) => {
    expect(canClaim(input)).toBe(enabled);
  });

  it('sends the onboarding record with the range id, minutes and writing style', () => {
    const ctx = { ...defaultCtx(), maxRange: '10-20', minutes: 9, prefs: { impression: 'concise' as const, normals: 'brief' as const, advice: 'omit' as const } };
    expect(onboardingRecord(ctx)).toEqual({
      max_cases_per_day: '10-20',
      avg_minutes_per_report: 9,
      report_prefs: { impression: 'concise', normals: 'brief', advice: 'omit' },
    });
    expect(onboardingRecord(defaultCtx())).not.toHaveProperty('max_cases_per_day');
  });

  it('fills the sign-up from the answers, with defaults for what is missing', () => {
    expect(signupData(defaultCtx(), ' ana@clinic.org ', 'secret')).toEqual({
      name: 'Doctor',
      email: 'ana@clinic.org',
      password: 'secret',
      specialization: 'General radiology',
      region: 'EU',
    });
    expect(signupData({ ...defaultCtx(), name: ' Ana Ruiz ', spec: 'Nuclear medicine', region: 'IN' }, 'a@b.co', 'x')).toMatchObject({
      name: 'Ana Ruiz',
      specialization: 'Nuclear medicine',
      region: 'IN',
    });
  });

  it('keeps the signed-in user\'s name and specialty when the journey has none', () => {
    const user = { id: 'u', name: 'Ana Ruiz', email: 'a@b.co', specialization: 'Radiology', role: 'radiologist', reportDetailLevel: 'simple' as const, createdAt: '', updatedAt: '' };
    expect(profileChanges({ ...defaultCtx(), region: 'US' }, user)).toMatchObject({ name: 'Ana Ruiz', specialization: 'Radiology', region: 'US' });
    expect(profileChanges(defaultCtx(), null)).toMatchObject({ name: '', specialization: '' });
  });
});

describe('cases and templates', () => {
  it.each(['General radiology', 'Nuclear medicine', '', 'unknown'])('the specialty "%s" gets the chest case', (specialty) => {
    expect(sampleCaseFor(specialty)).toBe(SAMPLE_CASES.Chest);
  });

  it('looks a case key up directly', () => {
    expect(sampleCaseFor('Neuro').study).toBe('MRI BRAIN');
  });

  it('lists the eight general templates, and two specialty ones first for a case key', () => {
    expect(templatesFor('General radiology')).toEqual([
      'CT Chest', 'MRI Brain', 'Chest X-ray', 'CT Angiogram', 'CT Abdomen / Pelvis', 'CT Head', 'MRI Spine', 'US Abdomen',
    ]);
    expect(templatesFor('Neuro').slice(0, 3)).toEqual(['MRI Brain w/ contrast', 'CT Stroke Protocol', 'CT Chest']);
  });

  it('uses the fixed preview when there is one', () => {
    expect(previewFor('CT Head')).toMatchObject({ indication: 'Trauma; rule out intracranial hemorrhage.', impression: 'No acute intracranial abnormality.' });
  });

  it('generates a preview from the name, with the default parts for an unknown template', () => {
    expect(previewFor('Cardiac MRI')).toEqual({
      name: 'Cardiac MRI',
      indication: 'Clinical history provided; evaluate for acute and chronic findings.',
      technique: 'Cardiac MRI performed per department protocol; multiplanar review.',
      findings: ['Lungs', 'Pleura', 'Mediastinum', 'Heart'].map((part) => ({ part, text: 'Unremarkable; no acute abnormality.' })),
      impression: 'No acute abnormality. Correlate clinically as needed.',
    });
    expect(previewFor('CT Stroke Protocol').findings.map((finding) => finding.part)).toEqual(['Parenchyma', 'Perfusion', 'Vessels', 'Ventricles']);
  });
});
