/**
 * A template's content as the editor holds it, and its conversion to and from the section list
 * that is stored. Only section titles are stored: what is typed under a title stays in the editor.
 */

export interface TemplateText {
  text: string;
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
}

export interface TemplateElement {
  id?: string;
  type: string;
  children: TemplateNode[];
}

export type TemplateNode = TemplateElement | TemplateText;

/** The editor document of a template: header section first, then one section per title. */
export type TemplateDocument = TemplateElement[];

/** The stored form written by this program. */
export interface StoredTemplateStructure {
  sections: string[];
}

export const HEADER_SECTION_ID = 'reportHeader';
export const DEFAULT_SECTION_NAMES = ['History', 'Protocol', 'Observations', 'Impression', 'Advice'];
const NEW_TEMPLATE_TITLE = 'New Template';
const RANDOM_ID_LENGTH = 9;

const leaf = (text: string): TemplateText => ({ text });
const block = (type: string, text: string): TemplateElement => ({ type, children: [leaf(text)] });

function headerSection(title: string): TemplateElement {
  return {
    id: HEADER_SECTION_ID,
    type: 'section',
    children: [block('reportTitle', title), block('reportSubTitle', '')],
  };
}

/** A section's id: its name in lower case, each run of white space turned into "_". */
export function sectionId(name: string): string {
  return name.toLowerCase().replace(/\s+/g, '_');
}

function section(name: string, id = sectionId(name)): TemplateElement {
  return { id, type: 'section', children: [block('sectionTitle', name), block('p', '')] };
}

/** The document a new template starts with. */
export function defaultTemplateDocument(): TemplateDocument {
  return [headerSection(NEW_TEMPLATE_TITLE), ...DEFAULT_SECTION_NAMES.map((name) => section(name))];
}

function documentFromNames(names: string[]): TemplateDocument {
  return [headerSection(''), ...names.map((name) => section(name))];
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isText(value: unknown): value is TemplateText {
  return isRecord(value) && typeof value.text === 'string' && !('children' in value);
}

/**
 * An element the editor can open: a named type and children that are all text leaves or such
 * elements, down to the leaves. Anything else would break the editor at the first keystroke.
 */
function isElement(value: unknown): value is TemplateElement {
  if (!isRecord(value) || typeof value.type !== 'string' || value.type === '') return false;
  const children = value.children;
  return Array.isArray(children) && children.length > 0 && children.every((child) => isText(child) || isElement(child));
}

/** Whether a stored value is already an editor document (an empty list is not: the editor needs a block). */
export function isTemplateDocument(value: unknown): value is TemplateDocument {
  return Array.isArray(value) && value.length > 0 && value.every(isElement);
}

function randomSectionId(): string {
  let id = '';
  for (let i = 0; i < RANDOM_ID_LENGTH; i += 1) id += Math.floor(Math.random() * 36).toString(36);
  return `section-${id}`;
}

function namesFrom(sections: unknown): string[] | null {
  if (typeof sections === 'string') {
    return sections
      .split(',')
      .map((name) => name.trim())
      .filter((name) => name !== '');
  }
  // A list is used as it stands; an entry that is not text cannot be a title and is left out.
  if (Array.isArray(sections)) return sections.filter((name): name is string => typeof name === 'string');
  return null;
}

function fromSectionObjects(list: unknown[]): TemplateDocument | null {
  if (!list.every(isRecord)) return null;
  const document = list.map((item) => ({
    id: typeof item.id === 'string' && item.id !== '' ? item.id : randomSectionId(),
    type: typeof item.type === 'string' && item.type !== '' ? item.type : 'section',
    children: Array.isArray(item.children) && item.children.length > 0 ? (item.children as TemplateNode[]) : [leaf('')],
  }));
  return isTemplateDocument(document) ? document : null;
}

/**
 * Reads a stored structure in any of its three forms (an object with `sections` as a list or as
 * comma-separated text, an editor document, a list of section objects). A structure that cannot
 * be read gives the default document, so editing is never blocked.
 */
export function structureToDocument(structure: unknown): TemplateDocument {
  if (isTemplateDocument(structure)) return structure;
  if (isRecord(structure) && 'sections' in structure) {
    const names = namesFrom(structure.sections);
    if (names) return documentFromNames(names);
  }
  if (Array.isArray(structure)) {
    const document = fromSectionObjects(structure);
    if (document) return document;
  }
  console.warn('Invalid template structure format from backend, using empty template');
  return defaultTemplateDocument();
}

function plainText(node: TemplateNode): string {
  if ('children' in node) return node.children.map(plainText).join('');
  return node.text;
}

/** The section list to store for a document: every section title but the header's, in order. */
export function documentToStructure(document: TemplateDocument): StoredTemplateStructure {
  const sections: string[] = [];
  for (const element of document) {
    if (element.type !== 'section' || element.id === HEADER_SECTION_ID) continue;
    const title = element.children.find((child): child is TemplateElement => 'children' in child && child.type === 'sectionTitle');
    if (!title) continue;
    const name = title.children.map(plainText).join('').trim();
    if (name !== '') sections.push(name);
  }
  return { sections: sections.length > 0 ? sections : [...DEFAULT_SECTION_NAMES] };
}
