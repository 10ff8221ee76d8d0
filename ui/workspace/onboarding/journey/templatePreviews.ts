/** The templates screen: the list of templates offered and a preview of each. */
import { isCaseKey, type CaseKey } from './sampleCases';

export interface PreviewFinding {
  part: string;
  text: string;
}

export interface TemplatePreview {
  name: string;
  indication: string;
  technique: string;
  findings: PreviewFinding[];
  impression: string;
}

const f = (part: string, text: string): PreviewFinding => ({ part, text });

export const FIXED_PREVIEWS: TemplatePreview[] = [
  {
    name: 'CT Chest',
    indication: 'Dyspnea; rule out pulmonary embolism.',
    technique: 'Contrast-enhanced axial CT; coronal and sagittal reformats.',
    findings: [
      f('Lungs', 'Clear; no focal consolidation or suspicious nodule.'),
      f('Pleura', 'No effusion or pneumothorax.'),
      f('Mediastinum', 'No pathologic lymphadenopathy.'),
      f('Heart', 'Normal in size; no pericardial effusion.'),
    ],
    impression: 'No acute cardiopulmonary process.',
  },
  {
    name: 'MRI Brain',
    indication: 'Headache; evaluate for intracranial pathology.',
    technique: 'Multiplanar, multisequence MRI without and with contrast.',
    findings: [
      f('Parenchyma', 'No acute infarct, mass, or hemorrhage.'),
      f('Ventricles', 'Normal in size and configuration.'),
      f('Vessels', 'Major flow voids preserved.'),
      f('Skull base', 'Unremarkable.'),
    ],
    impression: 'No acute intracranial abnormality.',
  },
  {
    name: 'Chest X-ray',
    indication: 'Cough and fever; assess for infiltrate.',
    technique: 'PA and lateral upright radiographs.',
    findings: [
      f('Lungs', 'No focal airspace opacity.'),
      f('Heart', 'Normal cardiac silhouette.'),
      f('Mediastinum', 'Normal contour.'),
      f('Bones', 'No acute osseous abnormality.'),
    ],
    impression: 'No acute cardiopulmonary findings.',
  },
  {
    name: 'CT Angiogram',
    indication: 'Chest pain; evaluate the aorta.',
    technique: 'ECG-gated CT angiography with IV contrast.',
    findings: [
      f('Aorta', 'Normal caliber; no dissection.'),
      f('Branches', 'Patent without significant stenosis.'),
      f('Lumen', 'No intraluminal filling defect.'),
      f('Wall', 'No aneurysm or mural thrombus.'),
    ],
    impression: 'No aortic dissection or aneurysm.',
  },
  {
    name: 'CT Abdomen / Pelvis',
    indication: 'Abdominal pain; evaluate for acute process.',
    technique: 'Contrast-enhanced CT of the abdomen and pelvis.',
    findings: [
      f('Liver', 'Homogeneous; no focal lesion.'),
      f('Pancreas', 'Normal; no ductal dilatation.'),
      f('Bowel', 'Normal caliber; no obstruction.'),
      f('Kidneys', 'No hydronephrosis or stone.'),
    ],
    impression: 'No acute intra-abdominal abnormality.',
  },
  {
    name: 'CT Head',
    indication: 'Trauma; rule out intracranial hemorrhage.',
    technique: 'Non-contrast axial CT of the head.',
    findings: [
      f('Parenchyma', 'No hemorrhage or acute infarct.'),
      f('Ventricles', 'Normal in size.'),
      f('Bones', 'No displaced fracture.'),
      f('Sinuses', 'Clear.'),
    ],
    impression: 'No acute intracranial abnormality.',
  },
  {
    name: 'MRI Spine',
    indication: 'Back pain with radiculopathy.',
    technique: 'Sagittal and axial multisequence MRI.',
    findings: [
      f('Vertebrae', 'Normal alignment and marrow signal.'),
      f('Discs', 'No significant herniation.'),
      f('Cord', 'Normal signal and caliber.'),
      f('Canal', 'No significant central stenosis.'),
    ],
    impression: 'No significant central canal stenosis.',
  },
  {
    name: 'US Abdomen',
    indication: 'Right upper quadrant pain.',
    technique: 'Real-time grayscale and color Doppler ultrasound.',
    findings: [
      f('Liver', 'Normal size and echotexture.'),
      f('Gallbladder', 'No stones or wall thickening.'),
      f('Kidneys', 'No hydronephrosis.'),
      f('Aorta', 'Normal caliber.'),
    ],
    impression: 'No acute sonographic abnormality.',
  },
];

/** The two specialty templates put before the general ones for each case key. */
export const SPECIALTY_TEMPLATES: Record<CaseKey, [string, string]> = {
  Chest: ['HRCT Chest', 'CT Pulmonary Angiogram'],
  MSK: ['MRI Knee', 'MRI Shoulder'],
  Neuro: ['MRI Brain w/ contrast', 'CT Stroke Protocol'],
  Abdomen: ['MRI Liver', 'CT Urogram'],
  Body: ['CT Chest / Abdomen / Pelvis', 'PET-CT Whole Body'],
};

/** The four findings parts of a generated preview, per template name. */
const GENERATED_PARTS: Record<string, string[]> = {
  'HRCT Chest': ['Lungs', 'Airways', 'Pleura', 'Mediastinum'],
  'CT Pulmonary Angiogram': ['Pulmonary arteries', 'Lungs', 'Heart', 'Pleura'],
  'MRI Knee': ['Menisci', 'Ligaments', 'Cartilage', 'Bones'],
  'MRI Shoulder': ['Rotator cuff', 'Labrum', 'Biceps tendon', 'Bones'],
  'MRI Brain w/ contrast': ['Parenchyma', 'Enhancement', 'Ventricles', 'Vessels'],
  'CT Stroke Protocol': ['Parenchyma', 'Perfusion', 'Vessels', 'Ventricles'],
  'MRI Liver': ['Liver', 'Biliary tree', 'Spleen', 'Vessels'],
  'CT Urogram': ['Kidneys', 'Ureters', 'Bladder', 'Vessels'],
  'CT Chest / Abdomen / Pelvis': ['Chest', 'Abdomen', 'Pelvis', 'Lymph nodes'],
  'PET-CT Whole Body': ['Head and neck', 'Chest', 'Abdomen', 'Bones'],
};

const DEFAULT_PARTS = ['Lungs', 'Pleura', 'Mediastinum', 'Heart'];

/** The fixed preview of a template, or one generated from its name. */
export function previewFor(name: string): TemplatePreview {
  const fixed = FIXED_PREVIEWS.find((preview) => preview.name === name);
  if (fixed) return fixed;
  return {
    name,
    indication: 'Clinical history provided; evaluate for acute and chronic findings.',
    technique: `${name} performed per department protocol; multiplanar review.`,
    findings: (GENERATED_PARTS[name] ?? DEFAULT_PARTS).map((part) => f(part, 'Unremarkable; no acute abnormality.')),
    impression: 'No acute abnormality. Correlate clinically as needed.',
  };
}

/** The templates listed for a specialty: its two specialty templates first, then the general eight. */
export function templatesFor(specialty: string): string[] {
  const general = FIXED_PREVIEWS.map((preview) => preview.name);
  return isCaseKey(specialty) ? [...SPECIALTY_TEMPLATES[specialty], ...general] : general;
}
