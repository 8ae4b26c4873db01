/*
 * Gives channels, stored results and file parameters their MATLAB names, written straight into the
 * matlab_name fields of the records. Each of the two rounds gathers raw names in a list, has the
 * whole list made unique in one call and copies the answers back by position. Results are named
 * only in the channels' round, so a file without channels gets parameter names alone.
 */
#include "formats/matlab_names.h"

#include <string>
#include <vector>

#include "formats/matfile.h"
#include "util/log.h"

namespace {

// The result records that an export writes: those requested for every cycle.
template <typename Visit>
void for_each_stored_result(const FileData* file, AnalysisCollection* collection, Visit visit) {
  if (!collection || !collection->configs) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    AnalysisConfig& config = collection->configs[i];
    if (config.channel >= file->number_of_channels || !config.results || !config.requested) continue;
    for (uint32_t k = 0; k < config.number_of_types; ++k)
      if (config.requested[k] > ANALYSIS_DEFAULT) visit(config.results[k]);
  }
}

}  // namespace

void Make_Matlab_Names(FileData* file, AnalysisCollection* collection) {
  if (!file) return;
  if (file->channels) {
    std::vector<std::string> names;
    // targets[i] receives the name made from names[i], so the two lists must grow together.
    std::vector<char*> targets;
    for (uint32_t i = 0; i < file->number_of_channels; ++i) {
      ChannelData& c = file->channels[i];
      names.push_back(Matlab_Channel_Stem(c.name, c.abscissa.type == ABSCISSA_TIME));
      targets.push_back(c.matlab_name);
    }
    for_each_stored_result(file, collection, [&](ChannelData& r) {
      names.push_back(r.name);
      targets.push_back(r.matlab_name);
    });
    const std::vector<std::string> unique =
        Make_Unique_Matlab_Names(names, Matlab_Reserved_Variable_Names(), "channel");
    // The targets are bare pointers, so the size is passed as name length plus terminator.
    for (std::size_t i = 0; i < unique.size(); ++i)
      Copy_Bounded_Text(targets[i], kMatlabNameLength + 1, unique[i].c_str());
  }
  std::vector<std::string> names;
  for (const Parameter* p = file->parameters; p; p = p->next) names.push_back(p->name);
  const std::vector<std::string> unique = Make_Unique_Matlab_Names(names, {}, "parameter");
  std::size_t i = 0;
  // Must walk the parameters in the same order as the gathering loop, since i alone links a
  // parameter to its name.
  for (Parameter* p = file->parameters; p; p = p->next, ++i) {
    Copy_Bounded_Text(p->matlab_name, sizeof p->matlab_name, unique[i].c_str());
    logmessage(LOG_DEBUG, "%s: %s\n", p->name, p->matlab_name);
  }
}
