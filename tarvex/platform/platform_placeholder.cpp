// The file-access, time and parallel-for layer of the library joins this folder.
namespace tarvex::platform {
int linked = 1;
}
