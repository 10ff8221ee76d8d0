import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEFAULT_SECTION_NAMES,
  defaultTemplateDocument,
  documentToStructure,
  structureToDocument,
  type TemplateDocument,
  type TemplateElement,
} from './templateDocument';

const INVALID = 'Invalid template structure format from backend, using empty template';

/** The ids and titles of a document's sections, header first. */
function outline(document: TemplateDocument) {
  return document.map((section) => {
    const title = section.children[0] as TemplateElement;
    return [section.id, title.type, title.children.map((leaf) => ('text' in leaf ? leaf.text : '?')).join('')];
  });
}

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('reading a stored structure', () => {
  it.each([
    ['sections as comma text, blanks dropped', { sections: 'History, ,Impression' }, [['history', 'History'], ['impression', 'Impression']]],
    ['sections as a list', { sections: ['Clinical   History', 'Findings'] }, [['clinical_history', 'Clinical   History'], ['findings', 'Findings']]],
    ['a white-space run inside a name becomes one "_"', { sections: 'Clinical \t History' }, [['clinical_history', 'Clinical \t History']]],
    ['an empty section list', { sections: [] }, []],
  ])('%s', (_name, structure, sections) => {
    const document = structureToDocument(structure);
    expect(outline(document)).toEqual([
      ['reportHeader', 'reportTitle', ''],
      ...sections.map(([id, title]) => [id, 'sectionTitle', title]),
    ]);
    expect(document[0].children[1]).toEqual({ type: 'reportSubTitle', children: [{ text: '' }] });
    for (const section of document.slice(1)) expect(section.children[1]).toEqual({ type: 'p', children: [{ text: '' }] });
    expect(warn).not.toHaveBeenCalled();
  });

  it('keeps an editor document as it is, body text and marks included', () => {
    const stored: TemplateDocument = [
      { id: 'reportHeader', type: 'section', children: [{ type: 'reportTitle', children: [{ text: 'CT Head' }] }] },
      {
        id: 'findings',
        type: 'section',
        children: [
          { type: 'sectionTitle', children: [{ text: 'Findings' }] },
          { type: 'ul', children: [{ type: 'li', children: [{ text: 'No bleed', bold: true }] }] },
        ],
      },
    ];
    expect(structureToDocument(structuredClone(stored))).toEqual(stored);
  });

  it('completes a list of section objects with ids, types and a text leaf', () => {
    const document = structureToDocument([
      { id: 'impression', children: [{ type: 'sectionTitle', children: [{ text: 'Impression' }] }] },
      { type: 'section' },
      { type: 'section', children: [] },
    ]);
    expect(document[0]).toEqual({ id: 'impression', type: 'section', children: [{ type: 'sectionTitle', children: [{ text: 'Impression' }] }] });
    for (const element of document.slice(1)) {
      expect(element.id).toMatch(/^section-[0-9a-z]{9}$/);
      expect(element).toMatchObject({ type: 'section', children: [{ text: '' }] });
    }
    expect(document[1].id).not.toBe(document[2].id);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ['null', null],
    ['a bare text', 'History, Impression'],
    ['sections that are a number', { sections: 3 }],
    ['a list of names', ['History', 'Impression']],
    ['an empty list', []],
    ['an element whose child is neither a leaf nor an element', [{ type: 'section', children: [null] }]],
    ['a leaf whose text is not text', [{ type: 'section', children: [{ type: 'p', children: [{ text: 7 }] }] }]],
  ])('gives the default document for %s', (_name, structure) => {
    expect(structureToDocument(structure)).toEqual(defaultTemplateDocument());
    expect(warn).toHaveBeenCalledWith(INVALID);
  });

  it('leaves out list entries that are not names', () => {
    expect(outline(structureToDocument({ sections: ['History', 4, null, 'Advice'] })).map(([id]) => id)).toEqual([
      'reportHeader',
      'history',
      'advice',
    ]);
  });
});

describe('the default document', () => {
  it('has the header "New Template" and the five sections, each with an empty paragraph', () => {
    const document = defaultTemplateDocument();
    expect(outline(document)).toEqual([
      ['reportHeader', 'reportTitle', 'New Template'],
      ['history', 'sectionTitle', 'History'],
      ['protocol', 'sectionTitle', 'Protocol'],
      ['observations', 'sectionTitle', 'Observations'],
      ['impression', 'sectionTitle', 'Impression'],
      ['advice', 'sectionTitle', 'Advice'],
    ]);
    expect(document[1].children).toHaveLength(2);
  });

  it('is a fresh copy each time, so editing one template does not change the next', () => {
    const first = defaultTemplateDocument();
    (first[1].children[0] as TemplateElement).children = [{ text: 'Changed' }];
    expect(outline(defaultTemplateDocument())[1][2]).toBe('History');
  });
});

describe('writing the section list', () => {
  const titled = (id: string, ...leaves: string[]): TemplateElement => ({
    id,
    type: 'section',
    children: [
      { type: 'sectionTitle', children: leaves.map((text) => ({ text })) },
      { type: 'p', children: [{ text: 'typed under the title' }] },
    ],
  });

  it('stores the titles in order, joining split leaves, without the header or the body text', () => {
    const document: TemplateDocument = [
      { id: 'reportHeader', type: 'section', children: [{ type: 'reportTitle', children: [{ text: 'CT Head' }] }] },
      titled('history', 'Clin', 'ical ', '', 'History '),
      titled('blank', '   '),
      titled('findings', 'Findings'),
    ];
    expect(documentToStructure(document)).toEqual({ sections: ['Clinical History', 'Findings'] });
  });

  it('takes only the first title of a section', () => {
    const section = titled('x', 'First');
    section.children.push({ type: 'sectionTitle', children: [{ text: 'Second' }] });
    expect(documentToStructure([section])).toEqual({ sections: ['First'] });
  });

  it.each([
    ['only the header', [{ id: 'reportHeader', type: 'section', children: [{ type: 'sectionTitle', children: [{ text: 'Header title' }] }] }]],
    ['only blank titles', [titled('a', ' ')]],
    ['no sections at all', [{ type: 'p', children: [{ text: 'loose text' }] }]],
  ])('stores the five default names for a document with %s', (_name, document) => {
    expect(documentToStructure(document as TemplateDocument)).toEqual({ sections: DEFAULT_SECTION_NAMES });
  });

  it.each([
    ['comma text', { sections: 'History, Findings,Impression' }],
    ['a list', { sections: ['History', 'Findings', 'Impression'] }],
  ])('reads back what it wrote from %s', (_name, structure) => {
    expect(documentToStructure(structureToDocument(structure))).toEqual({ sections: ['History', 'Findings', 'Impression'] });
  });
});
