/**
 * Dictations and the reports made from them, written for the guard's tests: CT, MRI, ultrasound
 * and radiographs. The faithful ones say what was dictated in report language; the others carry
 * one planted change each, of the kind named.
 */
import type { GuardKind } from './meaningGuard';

export interface GuardSample {
  name: string;
  dictation: string;
  report: string;
  templateText?: string;
  /** The planted change; absent on a faithful report. */
  planted?: { kind: GuardKind; line?: string };
}

const CT_ABDOMEN_TEMPLATE = [
  'CT ABDOMEN AND PELVIS WITH CONTRAST',
  'TECHNIQUE:',
  'Axial images were acquired from the diaphragm to the pubic symphysis after 100 ml of intravenous contrast, reconstructed at 5 mm.',
].join('\n');

export const FAITHFUL_SAMPLES: GuardSample[] = [
  {
    name: 'CT abdomen, renal stone',
    dictation:
      'Patient is male. Study: CT abdomen. History of right flank pain. The liver is normal in size with no focal lesion. ' +
      'There is a 6 mm stone in the right distal ureter with mild right hydronephrosis. The left kidney is normal. ' +
      'No free fluid. Appendix is normal.',
    templateText: CT_ABDOMEN_TEMPLATE,
    report: [
      'CT ABDOMEN AND PELVIS WITH CONTRAST',
      'CLINICAL INDICATION:',
      'Right flank pain.',
      'TECHNIQUE:',
      'Axial images were acquired from the diaphragm to the pubic symphysis after 100 ml of intravenous contrast, reconstructed at 5 mm.',
      'FINDINGS:',
      'Liver: Normal in size. No focal lesion.',
      'Kidneys: A 6 mm calculus is seen in the right distal ureter with mild right hydronephrosis. The left kidney is normal.',
      'Peritoneum: No free fluid.',
      'Appendix: Normal.',
      'IMPRESSION:',
      '6 mm right distal ureteric calculus with mild right hydronephrosis.',
    ].join('\n'),
  },
  {
    name: 'CT head, no bleed',
    dictation:
      'CT head without contrast. Fall at home. No intracranial hemorrhage. No midline shift. ' +
      'Ventricles are normal in size. No skull fracture. Mild small vessel ischemic change.',
    report: [
      'CT HEAD WITHOUT CONTRAST',
      'CLINICAL INDICATION:',
      'Fall at home.',
      'FINDINGS:',
      'There is no intracranial hemorrhage.',
      'No midline shift.',
      'The ventricles are normal in size.',
      'Mild small vessel ischemic change.',
      'No skull fracture.',
      'IMPRESSION:',
      'No acute intracranial hemorrhage or skull fracture.',
    ].join('\n'),
  },
  {
    name: 'Chest X-ray, left effusion',
    dictation:
      'Chest x-ray PA view. Shortness of breath. Small left pleural effusion. No pneumothorax. ' +
      'Heart size is normal. Right lung is clear.',
    report: [
      'CHEST X-RAY PA VIEW',
      'CLINICAL INDICATION:',
      'Shortness of breath.',
      'FINDINGS:',
      'There is a small left pleural effusion.',
      'No pneumothorax.',
      'The heart size is normal.',
      'The right lung is clear.',
      'IMPRESSION:',
      'Small left pleural effusion.',
    ].join('\n'),
  },
  {
    name: 'Ultrasound thyroid, nodule in other units',
    dictation:
      'Ultrasound thyroid. Right lobe nodule measuring 21 mm, solid and hypoechoic. ' +
      'Left lobe is normal. No cervical lymphadenopathy.',
    report: [
      'ULTRASOUND THYROID',
      'FINDINGS:',
      'Right lobe: Solid hypoechoic nodule measuring 2.1 cm.',
      'Left lobe: Normal.',
      'No cervical lymphadenopathy.',
      'IMPRESSION:',
      '2.1 cm solid hypoechoic nodule in the right lobe of the thyroid.',
    ].join('\n'),
  },
  {
    name: 'MRI knee, spelled-out numbers',
    dictation:
      'MRI right knee. Twisting injury. Complex tear of the posterior horn of the medial meniscus. ' +
      'Anterior cruciate ligament is intact. Small joint effusion. Bone bruise of the lateral femoral condyle measuring twelve millimeters.',
    report: [
      'MRI RIGHT KNEE',
      'CLINICAL INDICATION:',
      'Twisting injury.',
      'FINDINGS:',
      'Menisci: Complex tear of the posterior horn of the medial meniscus.',
      'Ligaments: The anterior cruciate ligament is intact.',
      'Joint: Small joint effusion.',
      'Bone: Bone bruise of the lateral femoral condyle measuring 12 mm.',
      'IMPRESSION:',
      '1. Complex tear of the posterior horn of the medial meniscus.',
      '2. Small joint effusion.',
    ].join('\n'),
  },
  {
    name: 'CT chest, nodule with dimensions',
    dictation:
      'CT chest with contrast. Follow up of lung nodule. Right upper lobe nodule now measures 8 x 6 mm, previously 7 x 6 mm. ' +
      'No pleural effusion. No mediastinal lymphadenopathy.',
    report: [
      'CT CHEST WITH CONTRAST',
      'CLINICAL INDICATION:',
      'Follow-up of lung nodule.',
      'FINDINGS:',
      'Lungs: Right upper lobe nodule now measures 8 x 6 mm, previously 7 x 6 mm.',
      'Pleura: No pleural effusion.',
      'Mediastinum: No mediastinal lymphadenopathy.',
      'IMPRESSION:',
      'Slight interval growth of the right upper lobe nodule, now 8 x 6 mm.',
    ].join('\n'),
  },
  {
    name: 'Ultrasound abdomen, gallstones',
    dictation:
      'Ultrasound abdomen. Right upper quadrant pain. Multiple gallstones, largest 1.5 cm. Gallbladder wall is not thickened. ' +
      'Common bile duct measures 4 mm. Liver is normal. Both kidneys are normal.',
    report: [
      'ULTRASOUND ABDOMEN',
      'CLINICAL INDICATION:',
      'Right upper quadrant pain.',
      'FINDINGS:',
      'Gallbladder: Multiple gallstones, the largest measuring 15 mm. The gallbladder wall is not thickened.',
      'Bile ducts: The common bile duct measures 4 mm.',
      'Liver: Normal.',
      'Kidneys: Both kidneys are normal.',
      'IMPRESSION:',
      'Cholelithiasis without gallbladder wall thickening.',
    ].join('\n'),
  },
  {
    name: 'MRI brain, bilateral findings',
    dictation:
      'MRI brain. Headache. Bilateral periventricular white matter hyperintensities. No mass. No acute infarct. ' +
      'Left maxillary sinus mucosal thickening.',
    report: [
      'MRI BRAIN',
      'CLINICAL INDICATION:',
      'Headache.',
      'FINDINGS:',
      'Bilateral periventricular white matter hyperintensities.',
      'No mass.',
      'No acute infarct.',
      'Left maxillary sinus mucosal thickening.',
      'IMPRESSION:',
      'No acute intracranial abnormality.',
    ].join('\n'),
  },
  {
    name: 'X-ray wrist, fracture',
    dictation:
      'X-ray left wrist two views. Fall on outstretched hand. Nondisplaced fracture of the left distal radius. ' +
      'No dislocation. Soft tissue swelling.',
    report: [
      'X-RAY LEFT WRIST, TWO VIEWS',
      'CLINICAL INDICATION:',
      'Fall on outstretched hand.',
      'FINDINGS:',
      'There is a nondisplaced fracture of the left distal radius.',
      'No dislocation.',
      'Soft tissue swelling.',
      'IMPRESSION:',
      'Nondisplaced left distal radius fracture.',
    ].join('\n'),
  },
  {
    name: 'CT abdomen, cyst density and update instruction',
    dictation:
      'CT abdomen. Incidental finding. Left renal cyst measuring 3 cm with density of 10 HU. ' +
      'Liver and spleen are normal; add to the impression that no follow-up is needed.',
    report: [
      'CT ABDOMEN',
      'CLINICAL INDICATION:',
      'Incidental finding.',
      'FINDINGS:',
      'Kidneys: Left renal cyst measuring 30 mm with a density of 10 HU.',
      'Liver and spleen: Normal.',
      'IMPRESSION:',
      'Simple left renal cyst; no follow-up is needed.',
    ].join('\n'),
  },
];

export const PLANTED_SAMPLES: GuardSample[] = [
  {
    name: 'negation lost: pneumothorax',
    dictation: 'Chest x-ray. Chest pain. No pneumothorax. Small right pleural effusion. Heart size is normal.',
    report: ['CHEST X-RAY', 'FINDINGS:', 'There is a pneumothorax.', 'Small right pleural effusion.', 'The heart size is normal.'].join('\n'),
    planted: { kind: 'negation', line: 'There is a pneumothorax.' },
  },
  {
    name: 'negation added: fracture',
    dictation: 'X-ray right ankle. Injury. Fracture of the lateral malleolus. Ankle mortise is congruent.',
    report: ['X-RAY RIGHT ANKLE', 'FINDINGS:', 'No fracture of the lateral malleolus.', 'The ankle mortise is congruent.'].join('\n'),
    planted: { kind: 'negation', line: 'No fracture of the lateral malleolus.' },
  },
  {
    name: 'negation lost: hemorrhage ruled out',
    dictation: 'CT head. Headache. Intracranial hemorrhage is ruled out. Ventricles are normal.',
    report: ['CT HEAD', 'FINDINGS:', 'Small intracranial hemorrhage.', 'The ventricles are normal.'].join('\n'),
    planted: { kind: 'negation', line: 'Small intracranial hemorrhage.' },
  },
  {
    name: 'side swapped: kidney stone',
    dictation: 'CT KUB. Flank pain. 5 mm stone in the left kidney lower pole. Right kidney is normal. No hydronephrosis.',
    report: ['CT KUB', 'FINDINGS:', '5 mm calculus in the right kidney lower pole.', 'No hydronephrosis.'].join('\n'),
    planted: { kind: 'laterality', line: '5 mm calculus in the right kidney lower pole.' },
  },
  {
    name: 'side swapped: breast mass',
    dictation: 'Ultrasound breast. Palpable lump. Left breast mass at 2 o clock measuring 14 mm. Right breast is normal.',
    report: ['ULTRASOUND BREAST', 'FINDINGS:', 'Right breast mass at 2 o clock measuring 14 mm.', 'Left breast is normal.'].join('\n'),
    planted: { kind: 'laterality', line: 'Right breast mass at 2 o clock measuring 14 mm.' },
  },
  {
    name: 'measurement changed',
    dictation: 'CT chest. Nodule follow up. Left lower lobe nodule measuring 9 mm. No effusion.',
    report: ['CT CHEST', 'CLINICAL INDICATION:', 'Nodule follow-up.', 'FINDINGS:', 'Left lower lobe nodule measuring 6 mm.', 'No effusion.'].join('\n'),
    planted: { kind: 'number', line: 'Left lower lobe nodule measuring 6 mm.' },
  },
  {
    name: 'unit changed',
    dictation: 'Ultrasound pelvis. Right ovarian cyst measuring 4 cm. Uterus is normal.',
    report: ['ULTRASOUND PELVIS', 'FINDINGS:', 'Right ovarian cyst measuring 4 mm.', 'The uterus is normal.'].join('\n'),
    planted: { kind: 'number', line: 'Right ovarian cyst measuring 4 mm.' },
  },
  {
    name: 'number never dictated',
    dictation: 'MRI lumbar spine. Back pain. Disc protrusion at L4-L5 with mild canal stenosis. No nerve root compression.',
    report: [
      'MRI LUMBAR SPINE',
      'FINDINGS:',
      'Disc protrusion at L4-L5 measuring 7 mm with mild canal stenosis.',
      'No nerve root compression.',
    ].join('\n'),
    planted: { kind: 'number', line: 'Disc protrusion at L4-L5 measuring 7 mm with mild canal stenosis.' },
  },
  {
    name: 'finding dropped',
    dictation:
      'CT abdomen. Abdominal pain. Liver is normal. 2 cm enhancing mass in the tail of the pancreas. Spleen is normal. No free fluid.',
    report: ['CT ABDOMEN', 'FINDINGS:', 'Liver: Normal.', 'Spleen: Normal.', 'No free fluid.'].join('\n'),
    planted: { kind: 'dropped' },
  },
  {
    name: 'dimensions changed',
    dictation: 'Ultrasound neck. Neck swelling. Enlarged left level two lymph node measuring 2 x 1.5 cm. Thyroid is normal.',
    report: ['ULTRASOUND NECK', 'FINDINGS:', 'Enlarged left level II lymph node measuring 2 x 2.5 cm.', 'The thyroid is normal.'].join('\n'),
    planted: { kind: 'number', line: 'Enlarged left level II lymph node measuring 2 x 2.5 cm.' },
  },
];
