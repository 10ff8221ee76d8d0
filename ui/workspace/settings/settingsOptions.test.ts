import { describe, expect, it } from 'vitest';
import { specializationText, specializationValue } from './settingsOptions';

describe('the specialization field', () => {
  it.each([
    ['a listed code shows by its name', 'nuclear-medicine', 'Nuclear Medicine'],
    ['free text shows as typed', 'Body imaging QA', 'Body imaging QA'],
    ['nothing shows as nothing', '', ''],
  ])('%s', (_name, stored, shown) => {
    expect(specializationText(stored)).toBe(shown);
  });

  it.each([
    ['a listed name goes back as its code', 'Nuclear Medicine', 'nuclear-medicine'],
    ['in any letter case and with spaces around', '  diagnostic radiology ', 'diagnostic-radiology'],
    ['free text goes as typed, trimmed', ' Neuroradiology ', 'Neuroradiology'],
  ])('%s', (_name, text, sent) => {
    expect(specializationValue(text)).toBe(sent);
  });
});
