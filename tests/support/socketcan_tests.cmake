# Tests that need the kernel's CAN sockets and a vcan interface of their own: label vcan, which
# scripts/test runs only where the kernel gives CAN sockets (the socket layer's seam covers the
# same paths everywhere else). Read by ctest after the GoogleTest programs' own lists.
set_tests_properties(
  CANHandleSocketCAN.TwoHandlesExchangeAClassicAndACANFDFrame
  CANHandleSocketCAN.ARateTheInterfaceCannotTakeIsLoggedAndItsOwnKept
  CANHandleSocketCAN.AnInterfaceRemovedWhileOpenFailsTheReceiveAndTheChannelIsClosed
  CANHardware.AVirtualInterfaceIsFoundByNameAfterItIsCreatedAgain
  PROPERTIES LABELS vcan)
# Needs a keyring of its own: run in the private session of ProxyKeyring.InAPrivateSession.
set_tests_properties(ProxyKeyring.RememberedCredentialsReachTheKeyring PROPERTIES LABELS keyring)
