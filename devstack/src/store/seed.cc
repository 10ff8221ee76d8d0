// The catalogue every user sees: studies of the five modalities, system templates and
// system macros. Written from common radiology practice; inserted once per data directory.
#include <string>
#include <vector>

#include "core/time_util.h"
#include "store/db.h"

namespace qf {

namespace {

// Names a study by modality and study name, the pair the studies table makes unique. Templates and
// macros refer to studies through this pair because ids exist only after insertion.
struct StudySeed {
  const char* modality;
  const char* name;
};

// Inserted in this order. Seeding runs only on an empty studies table, so these rows get ids 1 and
// up in list order. Each (modality, name) pair must be distinct: a duplicate would break the
// UNIQUE constraint and roll back the whole seed. OTHER has no template or macro here.
const std::vector<StudySeed> kStudies = {
    {"XRAY", "Chest PA"},
    {"XRAY", "Chest AP"},
    {"XRAY", "Abdomen Erect"},
    {"XRAY", "Cervical Spine"},
    {"XRAY", "Lumbar Spine"},
    {"XRAY", "Knee"},
    {"XRAY", "Pelvis"},
    {"XRAY", "Hand"},
    {"CT", "Brain Plain"},
    {"CT", "Brain Contrast"},
    {"CT", "Chest HRCT"},
    {"CT", "Chest Contrast"},
    {"CT", "Abdomen Pelvis Contrast"},
    {"CT", "KUB"},
    {"CT", "Pulmonary Angiography"},
    {"CT", "Paranasal Sinuses"},
    {"MRI", "Brain"},
    {"MRI", "Lumbar Spine"},
    {"MRI", "Cervical Spine"},
    {"MRI", "Knee"},
    {"MRI", "Shoulder"},
    {"MRI", "Abdomen MRCP"},
    {"MRI", "Pelvis"},
    {"NM", "Bone Scan"},
    {"NM", "Thyroid Scan"},
    {"NM", "Renal DTPA Scan"},
    {"NM", "Myocardial Perfusion"},
    {"NM", "PET-CT Whole Body"},
    {"USG", "Abdomen"},
    {"USG", "Pelvis"},
    {"USG", "Obstetric"},
    {"USG", "Thyroid"},
    {"USG", "Breast"},
    {"USG", "Scrotum"},
    {"USG", "Venous Doppler Lower Limb"},
    {"OTHER", "Unspecified study"},
};

// One system template; its study is looked up by modality and study name, which must match an
// entry of kStudies exactly, including case.
struct TemplateSeed {
  const char* modality;
  const char* study;
  const char* name;
  // Split on commas alone, with no trimming, so a space after a comma would become part of the
  // next section's name.
  const char* sections;  // comma-separated
  const char* description;
  // nullptr leaves the template's protocol column NULL, not an empty string.
  const char* protocol;
};

// MRI Brain appears twice under different names, so one study can hold several system templates.
// None is marked default, because the insert leaves is_default at its column default of 0.
const std::vector<TemplateSeed> kTemplates = {
    {"XRAY", "Chest PA", "X-Ray Chest PA", "History,Technique,Findings,Impression",
     "Frontal chest radiograph", "Single PA view in full inspiration."},
    {"XRAY", "Chest AP", "X-Ray Chest AP (Portable)", "History,Technique,Findings,Impression",
     "Bedside chest radiograph", "Portable AP view."},
    {"XRAY", "Abdomen Erect", "X-Ray Abdomen Erect", "History,Findings,Impression",
     "Erect abdominal radiograph for obstruction or free air", nullptr},
    {"XRAY", "Cervical Spine", "X-Ray Cervical Spine", "History,Views,Findings,Impression",
     "Cervical spine AP and lateral", "AP and lateral views."},
    {"XRAY", "Lumbar Spine", "X-Ray Lumbar Spine", "History,Views,Findings,Impression",
     "Lumbar spine AP and lateral", "AP and lateral views."},
    {"XRAY", "Knee", "X-Ray Knee", "History,Views,Findings,Impression",
     "Knee radiograph, weight-bearing where possible", nullptr},
    {"XRAY", "Pelvis", "X-Ray Pelvis", "History,Findings,Impression", "Pelvis AP", nullptr},
    {"XRAY", "Hand", "X-Ray Hand", "History,Views,Findings,Impression", "Hand PA and oblique",
     nullptr},
    {"CT", "Brain Plain", "CT Brain Plain", "Clinical Indication,Technique,Findings,Impression",
     "Non-contrast CT head", "Axial sections from skull base to vertex without contrast."},
    {"CT", "Brain Contrast", "CT Brain Contrast",
     "Clinical Indication,Technique,Findings,Impression", "Contrast-enhanced CT head",
     "Pre- and post-contrast axial sections."},
    {"CT", "Chest HRCT", "HRCT Chest", "Clinical Indication,Technique,Findings,Impression",
     "High-resolution CT for interstitial lung disease", "Thin sections, supine and prone."},
    {"CT", "Chest Contrast", "CT Chest Contrast",
     "Clinical Indication,Technique,Findings,Impression,Advice", "Contrast-enhanced CT thorax",
     "Venous phase after IV contrast."},
    {"CT", "Abdomen Pelvis Contrast", "CT Abdomen and Pelvis Contrast",
     "Clinical Indication,Technique,Findings,Impression,Advice",
     "Portal venous phase abdomen and pelvis", "Oral and IV contrast, portal venous phase."},
    {"CT", "KUB", "CT KUB", "Clinical Indication,Technique,Findings,Impression",
     "Non-contrast CT for urinary calculi", "Low-dose non-contrast, prone."},
    {"CT", "Pulmonary Angiography", "CT Pulmonary Angiography",
     "Clinical Indication,Technique,Findings,Impression", "CT for pulmonary embolism",
     "Bolus-tracked pulmonary arterial phase."},
    {"CT", "Paranasal Sinuses", "CT Paranasal Sinuses", "History,Technique,Findings,Impression",
     "Coronal CT of the sinuses", nullptr},
    {"MRI", "Brain", "MRI Brain Plain", "Clinical Indication,Protocol,Findings,Impression",
     "Routine MRI brain", "T1, T2, FLAIR, DWI and SWI sequences."},
    {"MRI", "Brain", "MRI Brain Stroke Protocol",
     "Clinical Indication,Protocol,Findings,Impression", "Acute stroke MRI",
     "DWI, ADC, FLAIR, SWI and MR angiography."},
    {"MRI", "Lumbar Spine", "MRI Lumbar Spine", "History,Protocol,Findings,Impression",
     "MRI for low back pain and radiculopathy", "Sagittal T1, T2, STIR; axial T2."},
    {"MRI", "Cervical Spine", "MRI Cervical Spine", "History,Protocol,Findings,Impression",
     "MRI for neck pain and myelopathy", "Sagittal T1, T2; axial T2 and GRE."},
    {"MRI", "Knee", "MRI Knee", "History,Protocol,Findings,Impression",
     "MRI knee for internal derangement", "PD fat-saturated in three planes, T1 coronal."},
    {"MRI", "Shoulder", "MRI Shoulder", "History,Protocol,Findings,Impression",
     "MRI shoulder for rotator cuff", nullptr},
    {"MRI", "Abdomen MRCP", "MRCP", "Clinical Indication,Protocol,Findings,Impression",
     "MR cholangiopancreatography", "Heavily T2-weighted 3D and thick-slab sequences."},
    {"MRI", "Pelvis", "MRI Pelvis", "Clinical Indication,Protocol,Findings,Impression",
     "MRI of the female pelvis", nullptr},
    {"NM", "Bone Scan", "Whole Body Bone Scan", "Clinical Indication,Procedure,Findings,Impression",
     "Tc-99m MDP skeletal scintigraphy", "Whole-body images 3 hours after injection."},
    {"NM", "Thyroid Scan", "Thyroid Scintigraphy",
     "Clinical Indication,Procedure,Findings,Impression", "Tc-99m pertechnetate thyroid scan",
     nullptr},
    {"NM", "Renal DTPA Scan", "Renal DTPA Scan",
     "Clinical Indication,Procedure,Findings,Impression",
     "Dynamic renal scintigraphy with split function", nullptr},
    {"NM", "Myocardial Perfusion", "Myocardial Perfusion Imaging",
     "Clinical Indication,Procedure,Findings,Impression", "Stress and rest perfusion SPECT",
     nullptr},
    {"NM", "PET-CT Whole Body", "FDG PET-CT Whole Body",
     "Clinical Indication,Procedure,Findings,Impression", "Oncological FDG PET-CT", nullptr},
    {"USG", "Abdomen", "USG Whole Abdomen", "Clinical Indication,Findings,Impression",
     "Ultrasound of the abdomen", nullptr},
    {"USG", "Pelvis", "USG Pelvis", "Clinical Indication,Findings,Impression",
     "Transabdominal pelvic ultrasound", nullptr},
    {"USG", "Obstetric", "USG Obstetric Second Trimester",
     "Clinical Indication,Findings,Impression", "Anomaly scan", nullptr},
    {"USG", "Thyroid", "USG Thyroid", "Clinical Indication,Findings,Impression",
     "Thyroid ultrasound with TI-RADS", nullptr},
    {"USG", "Breast", "USG Breast", "Clinical Indication,Findings,Impression",
     "Breast ultrasound with BI-RADS", nullptr},
    {"USG", "Scrotum", "USG Scrotum", "Clinical Indication,Findings,Impression",
     "Scrotal ultrasound with Doppler", nullptr},
    {"USG", "Venous Doppler Lower Limb", "Venous Doppler Lower Limb",
     "Clinical Indication,Findings,Impression", "Duplex for deep vein thrombosis", nullptr},
};

// A system macro with the studies it applies to; each listed study becomes one row of
// macro_studies.
struct MacroSeed {
  const char* pathology;
  const char* text;
  // Each pair must name a study in kStudies. Listing the same study twice for one macro would
  // break macro_studies' primary key and abort the seed.
  std::vector<StudySeed> studies;
};

// Inserted in this order; each macro is linked to its studies right after its own insert, because
// the links need its new id.
const std::vector<MacroSeed> kMacros = {
    {"Normal chest radiograph",
     "The lungs are clear. The cardiomediastinal silhouette is within normal limits. No pleural "
     "effusion or pneumothorax. The visualised bones are unremarkable.",
     {{"XRAY", "Chest PA"}, {"XRAY", "Chest AP"}}},
    {"Pneumothorax",
     "A visceral pleural line is seen with absent lung markings peripheral to it, in keeping with "
     "pneumothorax. Assess for mediastinal shift.",
     {{"XRAY", "Chest PA"}, {"CT", "Chest Contrast"}}},
    {"Pleural effusion",
     "Blunting of the costophrenic angle with a meniscus sign, consistent with pleural effusion.",
     {{"XRAY", "Chest PA"}, {"USG", "Abdomen"}}},
    {"Lobar pneumonia",
     "Homogeneous airspace opacity with air bronchograms confined to one lobe, consistent with "
     "lobar consolidation.",
     {{"XRAY", "Chest PA"}, {"CT", "Chest Contrast"}}},
    {"Normal CT brain",
     "No intracranial haemorrhage, mass effect or midline shift. The ventricles and sulci are "
     "normal for age. Grey-white differentiation is preserved.",
     {{"CT", "Brain Plain"}}},
    {"Acute infarct",
     "An area of restricted diffusion with corresponding low ADC in a vascular territory, in "
     "keeping with acute infarct.",
     {{"MRI", "Brain"}, {"CT", "Brain Plain"}}},
    {"Subdural haematoma",
     "A crescentic extra-axial collection along the convexity, in keeping with subdural "
     "haematoma. Measure maximal thickness and midline shift.",
     {{"CT", "Brain Plain"}}},
    {"Small vessel ischaemic change",
     "Periventricular and deep white matter hyperintensities, consistent with chronic small "
     "vessel ischaemic change.",
     {{"MRI", "Brain"}}},
    {"Fatty liver",
     "The liver shows diffusely increased echogenicity with posterior beam attenuation, in "
     "keeping with hepatic steatosis.",
     {{"USG", "Abdomen"}}},
    {"Cholelithiasis",
     "Echogenic foci with posterior acoustic shadowing within the gallbladder lumen, consistent "
     "with gallstones. No wall thickening or pericholecystic fluid.",
     {{"USG", "Abdomen"}}},
    {"Renal calculus",
     "A hyperdense calculus is seen in the kidney. Note its size, location and any "
     "hydronephrosis.",
     {{"CT", "KUB"}, {"USG", "Abdomen"}}},
    {"Hydronephrosis",
     "Dilatation of the pelvicalyceal system. Grade the severity and trace the ureter for the "
     "level of obstruction.",
     {{"USG", "Abdomen"}, {"CT", "KUB"}}},
    {"Acute appendicitis",
     "A dilated, non-compressible appendix with periappendiceal fat stranding, in keeping with "
     "acute appendicitis.",
     {{"USG", "Abdomen"}, {"CT", "Abdomen Pelvis Contrast"}}},
    {"Pulmonary embolism",
     "Filling defects within the pulmonary arteries, consistent with pulmonary embolism. Assess "
     "right ventricular strain.",
     {{"CT", "Pulmonary Angiography"}}},
    {"Lumbar disc herniation",
     "Posterior disc protrusion indenting the thecal sac and narrowing the lateral recess. "
     "Describe level and nerve root contact.",
     {{"MRI", "Lumbar Spine"}}},
    {"Cervical spondylosis",
     "Disc osteophyte complexes with uncovertebral hypertrophy and foraminal narrowing.",
     {{"MRI", "Cervical Spine"}, {"XRAY", "Cervical Spine"}}},
    {"ACL tear",
     "Discontinuity and abnormal signal of the anterior cruciate ligament fibres, in keeping with "
     "a complete tear. Look for bone bruises.",
     {{"MRI", "Knee"}}},
    {"Meniscal tear",
     "Linear intrameniscal signal extending to the articular surface, consistent with a meniscal "
     "tear.",
     {{"MRI", "Knee"}}},
    {"Rotator cuff tear",
     "Fluid-signal defect in the supraspinatus tendon, consistent with a tear. State thickness, "
     "retraction and muscle atrophy.",
     {{"MRI", "Shoulder"}}},
    {"Thyroid nodule",
     "A thyroid nodule is seen. Describe composition, echogenicity, shape, margin and echogenic "
     "foci, and assign a TI-RADS category.",
     {{"USG", "Thyroid"}}},
    {"Deep vein thrombosis",
     "Non-compressible vein with intraluminal echogenic thrombus and absent flow, in keeping with "
     "deep vein thrombosis.",
     {{"USG", "Venous Doppler Lower Limb"}}},
    {"Skeletal metastases",
     "Multiple foci of increased tracer uptake in the axial skeleton, suspicious for metastases.",
     {{"NM", "Bone Scan"}}},
    {"Hyperfunctioning thyroid nodule",
     "A focal area of increased tracer uptake with suppression of the remaining gland, in keeping "
     "with an autonomous nodule.",
     {{"NM", "Thyroid Scan"}}},
    {"Distal radius fracture",
     "A fracture of the distal radial metaphysis. Describe displacement, angulation and "
     "intra-articular extension.",
     {{"XRAY", "Hand"}}},
    {"Bowel obstruction",
     "Dilated small bowel loops with multiple air-fluid levels, suggestive of obstruction.",
     {{"XRAY", "Abdomen Erect"}, {"CT", "Abdomen Pelvis Contrast"}}},
    {"Pneumoperitoneum",
     "Free air under the diaphragm, consistent with pneumoperitoneum. Urgent clinical "
     "correlation is advised.",
     {{"XRAY", "Abdomen Erect"}, {"XRAY", "Chest PA"}}},
};

}  // namespace

// Seeds only when the studies table is empty. It returns false when there are studies already and
// true after seeding. The whole catalogue goes in within one transaction, so a failure leaves none
// of it behind.
Result<bool> seed(Db& db) {
  auto count = db.one("SELECT COUNT(*) AS n FROM studies");
  if (!count) return count.error();
  // Any study row is the only marker checked, so a database with studies but no templates or
  // macros is not seeded again.
  if ((*count)["n"].get<int64_t>() > 0) return false;
  if (auto ok = db.begin(); !ok) return ok.error();
  // The inserts run in a lambda so that every early error return goes through the single rollback
  // below.
  auto run = [&]() -> Result<bool> {
    // A fixed creation time keeps the catalogue's order stable across data directories.
    const std::string when = "2024-01-01T00:00:00.000Z";
    // An unknown pair is an error, not a null id, so a typo in a template or macro seed aborts the
    // seed instead of inserting a reference to no study.
    auto study_id = [&](const StudySeed& s) -> Result<int64_t> {
      auto row = db.one("SELECT id FROM studies WHERE modality = ? AND study_name = ?",
                        {s.modality, s.name});
      if (!row) return row.error();
      if (row->is_null()) return Error{500, std::string("seed study missing: ") + s.name};
      return (*row)["id"].get<int64_t>();
    };
    // All studies go in before any template or macro, because study_id reads them back within the
    // same open transaction.
    for (const auto& s : kStudies) {
      auto ok =
          db.exec("INSERT INTO studies(study_name, modality) VALUES (?, ?)", {s.name, s.modality});
      if (!ok) return ok.error();
    }
    for (const auto& t : kTemplates) {
      auto id = study_id({t.modality, t.study});
      if (!id) return id.error();
      nlohmann::json sections = nlohmann::json::array();
      std::string list = t.sections;
      // For example "History,Findings,Impression" gives ["History", "Findings", "Impression"]; the
      // <= bound takes the field after the last comma, and an empty list would give one empty
      // section.
      for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        sections.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
      // Stored in the structure column as the JSON text {"sections": [...]}.
      nlohmann::json structure = {{"sections", sections}};
      // user_id 'system' and is_system_template 1 mark these rows as shared, and
      // referring_physician_fk stays NULL.
      auto ok = db.exec(
          "INSERT INTO templates(user_id, name, study_fk, structure, description, protocol, "
          "is_system_template, created_at, updated_at) VALUES ('system', ?, ?, ?, ?, ?, 1, ?, ?)",
          {t.name, *id, structure.dump(), t.description,
           t.protocol ? nlohmann::json(t.protocol) : nlohmann::json(nullptr), when, when});
      if (!ok) return ok.error();
    }
    for (const auto& m : kMacros) {
      auto ok = db.exec(
          "INSERT INTO macros(user_id, pathology, standard_description, is_system_macro, "
          "created_at, updated_at) VALUES ('system', ?, ?, 1, ?, ?)",
          {m.pathology, m.text, when, when});
      if (!ok) return ok.error();
      // Read right after the macro insert, before any link is added: the link inserts into
      // macro_studies would change the last insert id, while the study lookups would not.
      int64_t macro_id = db.last_insert_id();
      for (const auto& s : m.studies) {
        auto id = study_id(s);
        if (!id) return id.error();
        auto link =
            db.exec("INSERT INTO macro_studies(macro_id, study_id) VALUES (?, ?)", {macro_id, *id});
        if (!link) return link.error();
      }
    }
    return true;
  };
  auto result = run();
  if (!result) {
    // Undoes every insert made so far in this call, studies included.
    db.rollback();
    return result.error();
  }
  // The seed counts as done only once the commit succeeds; otherwise the commit's error is
  // returned.
  if (auto ok = db.commit(); !ok) return ok.error();
  return true;
}

}  // namespace qf
