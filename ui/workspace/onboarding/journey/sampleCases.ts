/** The sample cases the sandbox dictates, and the negative statements of the writing styles. */
import type { ImpressionStyle, NormalsStyle } from './journeyRecord';

export interface Observation {
  anatomy: string;
  text: string;
}

export interface SampleCase {
  patient: string;
  study: string;
  template: { name: string; sub: string };
  dictation: string;
  observations: Observation[];
  impression: Record<ImpressionStyle, string>;
  advice: string;
  /** The finding the self-check adds and flags. */
  addedFinding: Observation;
}

export type CaseKey = 'Chest' | 'MSK' | 'Neuro' | 'Abdomen' | 'Body';

export const SAMPLE_CASES: Record<CaseKey, SampleCase> = {
  Chest: {
    patient: '52-year-old male',
    study: 'CT CHEST',
    template: { name: 'Chest CT', sub: 'non-contrast' },
    dictation:
      '52-year-old male, CT chest. Small calcified granuloma in the right upper lobe. No mediastinal lymphadenopathy. No pleural effusion.',
    observations: [
      { anatomy: 'Lungs', text: 'Small calcified granuloma in the right upper lobe. No focal consolidation or suspicious nodule.' },
      { anatomy: 'Mediastinum', text: 'No mediastinal or hilar lymphadenopathy. Heart size normal.' },
      { anatomy: 'Pleura', text: 'No pleural effusion or pneumothorax.' },
    ],
    impression: {
      concise: 'Benign calcified granuloma, RUL. No active disease.',
      standard:
        'Small calcified granuloma in the right upper lobe, benign in appearance. No evidence of active pulmonary disease or lymphadenopathy.',
      descriptive:
        'Small calcified granuloma in the right upper lobe with no associated soft-tissue component, consistent with prior granulomatous exposure and benign in appearance. No focal consolidation, suspicious nodule, mediastinal or hilar lymphadenopathy, or pleural effusion to suggest active or neoplastic disease.',
    },
    advice: 'No follow-up imaging required for the calcified granuloma.',
    addedFinding: { anatomy: 'Bones', text: 'No aggressive osseous lesion. Degenerative change of the thoracic spine.' },
  },
  MSK: {
    patient: '34-year-old female',
    study: 'MRI RIGHT KNEE',
    template: { name: 'MRI Knee', sub: 'no contrast' },
    dictation:
      '34-year-old female, MRI right knee. Horizontal tear of the posterior horn of the medial meniscus. Cruciate ligaments intact. Small joint effusion.',
    observations: [
      { anatomy: 'Menisci', text: 'Horizontal tear of the posterior horn of the medial meniscus. Lateral meniscus intact.' },
      { anatomy: 'Ligaments', text: 'Anterior and posterior cruciate ligaments intact. Collateral ligaments intact.' },
      { anatomy: 'Joint', text: 'Small joint effusion. No loose body.' },
    ],
    impression: {
      concise: 'Medial meniscal posterior horn tear. Ligaments intact.',
      standard: 'Horizontal tear of the posterior horn of the medial meniscus with a small joint effusion. Cruciate and collateral ligaments intact.',
      descriptive:
        'Horizontal tear of the posterior horn of the medial meniscus extending to the inferior articular surface, with a small reactive joint effusion. The cruciate and collateral ligaments are intact and there is no bone bruise or loose body.',
    },
    advice: 'Orthopaedic correlation recommended.',
    addedFinding: { anatomy: 'Cartilage', text: 'Mild chondral thinning of the medial femoral condyle.' },
  },
  Neuro: {
    patient: '61-year-old female',
    study: 'MRI BRAIN',
    template: { name: 'MRI Brain', sub: 'no contrast' },
    dictation:
      '61-year-old female, MRI brain. Scattered white matter hyperintensities. No acute infarct. No mass effect.',
    observations: [
      { anatomy: 'Parenchyma', text: 'Scattered periventricular white matter hyperintensities. No restricted diffusion to suggest acute infarct.' },
      { anatomy: 'Ventricles', text: 'Normal in size and configuration. No mass effect or midline shift.' },
      { anatomy: 'Vessels', text: 'Major intracranial flow voids preserved.' },
    ],
    impression: {
      concise: 'Mild chronic small vessel change. No acute infarct.',
      standard: 'Scattered white matter hyperintensities, most in keeping with mild chronic small vessel ischaemic change. No acute infarct or mass effect.',
      descriptive:
        'Scattered periventricular white matter hyperintensities, most in keeping with mild chronic small vessel ischaemic change for age. No restricted diffusion to suggest acute infarct, no haemorrhage, mass or mass effect, and the major intracranial flow voids are preserved.',
    },
    advice: 'Vascular risk factor management as clinically appropriate.',
    addedFinding: { anatomy: 'Sinuses', text: 'Mild mucosal thickening of the left maxillary sinus.' },
  },
  Abdomen: {
    patient: '45-year-old male',
    study: 'CT ABDOMEN AND PELVIS',
    template: { name: 'Abdomen / Pelvis CT', sub: 'with contrast' },
    dictation:
      '45-year-old male, CT abdomen and pelvis. Simple cyst in the left kidney. Liver normal. No free fluid.',
    observations: [
      { anatomy: 'Kidneys', text: 'Simple cortical cyst in the left kidney. No hydronephrosis or calculus.' },
      { anatomy: 'Liver', text: 'Normal in size and attenuation. No focal lesion.' },
      { anatomy: 'Peritoneum', text: 'No free fluid or free air.' },
    ],
    impression: {
      concise: 'Simple left renal cyst. No acute abnormality.',
      standard: 'Simple cyst in the left kidney, benign. No acute intra-abdominal or pelvic abnormality.',
      descriptive:
        'Simple cortical cyst in the left kidney without septation, calcification or enhancing component, benign in appearance. Normal liver and no hydronephrosis, free fluid or free air to suggest an acute intra-abdominal or pelvic process.',
    },
    advice: 'No follow-up imaging required for the simple renal cyst.',
    addedFinding: { anatomy: 'Bowel', text: 'Scattered colonic diverticula without inflammation.' },
  },
  Body: {
    patient: '58-year-old female',
    study: 'CT CHEST, ABDOMEN AND PELVIS',
    template: { name: 'CT Chest / Abdomen / Pelvis', sub: 'with contrast' },
    dictation:
      '58-year-old female, CT chest abdomen and pelvis. No pulmonary nodule. Liver normal. No lymphadenopathy.',
    observations: [
      { anatomy: 'Chest', text: 'No pulmonary nodule or consolidation. No pleural effusion.' },
      { anatomy: 'Abdomen', text: 'Liver, spleen, pancreas and adrenal glands normal.' },
      { anatomy: 'Lymph nodes', text: 'No thoracic, abdominal or pelvic lymphadenopathy.' },
    ],
    impression: {
      concise: 'No evidence of metastatic disease.',
      standard: 'No pulmonary nodule, focal organ lesion or lymphadenopathy. No evidence of metastatic disease.',
      descriptive:
        'No pulmonary nodule, consolidation or effusion; the solid abdominal organs are normal and there is no thoracic, abdominal or pelvic lymphadenopathy. No imaging evidence of metastatic or other active disease.',
    },
    advice: 'Continue routine surveillance as per oncology protocol.',
    addedFinding: { anatomy: 'Bones', text: 'No suspicious osseous lesion.' },
  },
};

export const CASE_KEYS = Object.keys(SAMPLE_CASES) as CaseKey[];

export function isCaseKey(specialty: string): specialty is CaseKey {
  return (CASE_KEYS as string[]).includes(specialty);
}

/** The case for a specialty; every specialty the first screen offers gets the chest case. */
export function sampleCaseFor(specialty: string): SampleCase {
  return isCaseKey(specialty) ? SAMPLE_CASES[specialty] : SAMPLE_CASES.Chest;
}

export const NEGATIVE_STATEMENTS: Record<NormalsStyle, string> = {
  brief: 'Otherwise unremarkable.',
  standard: 'No additional acute abnormality.',
  exhaustive: 'No focal consolidation, suspicious nodule, lymphadenopathy, effusion, or osseous lesion is identified.',
};

export interface ReportTemplateChoice {
  id: string;
  name: string;
  sub: string;
}

export const REPORT_TEMPLATE_CHOICES: ReportTemplateChoice[] = [
  { id: 'ct_chest_c', name: 'Chest CT', sub: 'with contrast' },
  { id: 'ct_chest_nc', name: 'Chest CT', sub: 'non-contrast' },
  { id: 'ct_abdo', name: 'Abdomen / Pelvis CT', sub: 'with contrast' },
  { id: 'ct_head', name: 'CT Head', sub: 'non-contrast' },
  { id: 'mri_brain', name: 'MRI Brain', sub: 'no contrast' },
  { id: 'xr_chest', name: 'Chest X-ray', sub: 'PA / lateral' },
];
