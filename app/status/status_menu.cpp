#include "app/status/status_menu.h"

namespace kordal::app {

namespace {

constexpr int Id(int quantity) { return kFirstQuantityId + quantity; }

}  // namespace

const std::vector<StatusSubmenu>& StatusMenuLayout() {
  static const std::vector<StatusSubmenu> layout = {
      {"Speed",
       {{"Degrees Per Second", Id(18)},
        {"Cycle Time", Id(19)},
        {"Segment Time", Id(20)},
        {"Firing Frequency", Id(21)}}},
      {"DAQ",
       {{"Buffer Size", Id(0)},
        {"Total Cycles", Id(3)},
        {"Filter Rate", Id(4)},
        {"DAQ Errors", Id(13)},
        {"DAQ Jitter", Id(25)},
        {"Camshaft Status", Id(29)},
        {"Sync Debug", Id(30)},
        {"Alarm Status", Id(7)},
        {"Last Resync Reason", Id(32)}}},
      {"Analysis",
       {{"Analysis Time", Id(1)},
        {"Analysis Delay", Id(14)},
        {"Analysis Jitter", Id(26)},
        {"Statistics Time", Id(2)},
        {"Cycles Per Analysis", Id(24)}}},
      {"Interface",
       {{"AK Status", Id(11)},
        {nullptr, 0},
        {"CANbus Delay", Id(6)},
        {"CANbus Input", Id(8)},
        {"CANbus TX Status", Id(15)},
        {"CANbus RX Status", Id(16)},
        {"CANbus XCP Status", Id(17)},
        {nullptr, 0},
        {"XCP Status", Id(9)},
        {"XCP Delay", Id(12)}}},
      {"GUI",
       {{"Total Draw Time", Id(5)}, {"Update Rate", Id(10)}, {"Frames Updated", Id(22)}, {"Display Delay", Id(23)}}},
      {"Debug", {{"Upload Status", Id(27)}, {"Housekeeping Status", Id(28)}}},
  };
  return layout;
}

int CheckedStatusItem(int32_t quantity) {
  if (quantity == -1) return kRotateInfoId;
  if (quantity < 0 || quantity > 32 || quantity == 31) return 0;
  return Id(quantity);
}

int32_t StepStatusQuantity(int32_t quantity) {
  if (quantity < 0) return quantity;
  return quantity + 1 > 30 ? 0 : quantity + 1;
}

}  // namespace kordal::app
