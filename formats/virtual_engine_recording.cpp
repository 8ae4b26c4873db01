#include "formats/virtual_engine_recording.h"

#include "analysis/engine_geometry.h"
#include "analysis/engine_speed.h"
#include "analysis/offset_correction.h"
#include "formats/ifile_reader.h"
#include "util/log.h"

namespace {

// Dimensions a recording may leave out, so that the geometry (and the volume of every
// played channel) can be worked out.
void Default_Engine_Dimensions(EngineData* engine) {
  if (engine->bore < kFloatEpsilon) engine->bore = 80.0f;
  if (engine->stroke < kFloatEpsilon) engine->stroke = engine->bore;
  if (engine->conrod_length < kFloatEpsilon || engine->conrod_length / engine->stroke <= 0.5f) {
    engine->conrod_length = 1.6f * engine->stroke;
  }
}

}  // namespace

bool Load_Virtual_Engine(FileData* engine, const char* filename, uint32_t volume_calculation) {
  if (engine == nullptr) return false;
  Release_FileData(engine);
  engine->file_type = FILE_TYPE_IFILE;
  const bool header = kordal::ifile::Load_IFile_Header(engine, filename, kordal::ifile::kInputCrankAngle);
  Copy_Bounded_Text(engine->engine.name, sizeof engine->engine.name, "Simulated");
  if (!header) {
    logmessage(LOG_WARNING, "Error loading AVL IFile header\n");
    Release_FileData(engine);
    return false;
  }
  Default_Engine_Dimensions(&engine->engine);
  engine->engine.volume_calculation = volume_calculation;
  Calculate_Engine_Geometry(&engine->engine);

  for (uint32_t n = 0; n < engine->number_of_channels; ++n) {
    ChannelData& c = engine->channels[n];
    if (c.abscissa.type != ABSCISSA_CRANKANGLE) continue;
    c.selected = 1;
    if (!kordal::ifile::Load_IFile_Channel(engine, n) || !c.loaded) continue;
    Calculate_Cylinder_Volume(engine, n, &c.abscissa.volume);  // with the completed geometry
    Find_Speed_Channel(engine, n, ENGINE_SPEED_AVL_RZT, "SPEED", 3000.0f);
    Offset_Correction(engine, nullptr, n);
  }
  if (!Check_Virtual_Engine(engine)) {
    Release_FileData(engine);  // nothing half-playable: the simulator plays its built-in trace
    return false;
  }
  return true;
}
