export {
  DEFAULT_SECTION_NAMES,
  HEADER_SECTION_ID,
  defaultTemplateDocument,
  documentToStructure,
  isTemplateDocument,
  sectionId,
  structureToDocument,
} from './templateDocument';
export type { StoredTemplateStructure, TemplateDocument, TemplateElement, TemplateNode, TemplateText } from './templateDocument';
export type { TemplatePage } from './templateRecords';
export { createTemplateService, templateService } from './templateService';
export type { TemplateListOptions, TemplateService, TemplateWithDocument, TemplateWrite } from './templateService';
export { createStudyService, studyService } from './studyService';
export type { StudyService } from './studyService';
export { filterTemplateChoices, loadTemplateChoices, mergeTemplateChoices } from './templateChoices';
export type { TemplateChoice, TemplateChoiceOptions } from './templateChoices';
export type { RefusedFile, TemplateSubmissionService, UploadOutcome } from './templateSubmissionServiceV2';

/** The submission service, loaded on first use (only the "Add your templates" dialog needs it). */
export function loadTemplateSubmissionService() {
  return import('./templateSubmissionServiceV2').then((module) => module.templateSubmissionServiceV2);
}
export { TEMPLATES_UPDATED_EVENT, emitTemplatesUpdated } from './templatesUpdated';
