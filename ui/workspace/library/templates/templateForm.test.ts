import { describe, expect, it } from 'vitest';
import { defaultTemplateDocument } from '../../../services/templates';
import { EMPTY_TEMPLATE_FORM, buildTemplateWrite, firstSaveProblem, type TemplateFormValues } from './templateForm';

const complete: TemplateFormValues = {
  name: 'CT Brain Plain',
  study_fk: 4,
  description: 'Non-contrast head CT',
  protocol: '',
  referring_physician_fk: null,
};

describe('the save checks', () => {
  it.each([
    ['an empty form stops at the name', EMPTY_TEMPLATE_FORM, 'Please enter template name'],
    ['a blank name comes before a missing study', { ...complete, name: '   ', study_fk: null, description: '' }, 'Please enter template name'],
    ['a missing study comes before a missing description', { ...complete, study_fk: null, description: '' }, 'Please select a study'],
    ['a blank description', { ...complete, description: ' \n ' }, 'Please enter description'],
    ['a complete form passes', complete, null],
    ['a blank protocol and no physician are fine', { ...complete, protocol: '  ' }, null],
  ])('%s', (_name, values, problem) => {
    expect(firstSaveProblem(values)).toBe(problem);
  });
});

describe('the record sent', () => {
  it('trims the texts, sends a blank protocol as null and keeps study, physician and document', () => {
    const doc = defaultTemplateDocument();
    const record = buildTemplateWrite(
      { name: '  CT Brain  ', study_fk: 4, description: ' Head ', protocol: '   ', referring_physician_fk: 9 },
      doc,
    );
    expect(record).toEqual({ name: 'CT Brain', study_fk: 4, description: 'Head', protocol: null, structure: doc, referring_physician_fk: 9 });
  });

  it('trims a protocol that has text', () => {
    expect(buildTemplateWrite({ ...complete, protocol: ' 5 mm axial ' }, []).protocol).toBe('5 mm axial');
  });
});
