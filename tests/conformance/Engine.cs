// The picture type that crossword files reference, in a module of its own as on the device.
[assembly: System.Reflection.AssemblyVersion("1.0.0.0")]
namespace Strilka.Engine {
public class Picture {}
}
