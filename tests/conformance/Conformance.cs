// Reference side of the object-stream conformance tests: the runtime's own binary formatter writes and
// reads the records in a line-based description that the C++ tests also speak.
//   cross-write DESC OUT | cross-dump IN | list-write DESC OUT | list-dump IN
// Description lines (texts in base64 so any character survives):
//   version N / text B64 / asset NAME_B64 TYPE_B64|- MODULE_B64|- BYTES_B64 / null-asset
//   field ID TYPE KIND VALUE, KIND one of int, long, ints (a,b,…), scores (id:max:score,…),
//   progress (id=x.y.code;…/id=…), null
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: System.Reflection.AssemblyVersion("1.0.0.0")]

namespace Res {
public class Data {
  [Serializable] public class Cross { public int version; public string[] text; public ByteAsset[] data; }
  [Serializable] public class ByteAsset { public string name; public Type type; public byte[] bytes; }
}

public class UserData {
  public enum Keys { Version = 0, Currency = 1, NextBonusTime = 2, Solved = 3, BonusDay = 4, CrosswordScores = 5,
                     CrosswordProgresses = 6, NoAdsTime = 7 }
  public enum DataType : short { unknown = -1, int_ = 5, long_ = 7, int_A = 37, dataCrosswordScore_A = 4096,
                                 dataCrosswordProgress_A = 4097 }
  [Serializable] public class Field_1 { public Keys Id; public DataType Type; public object Value; }
  [Serializable] public class Field { public Keys Id; public Type Type; public object Value; }
}

[Serializable] public struct DataCrosswordScore { public int Id; public byte ScoreMax; public byte Score; }
[Serializable] public struct DataCrosswordLetter { public byte PosX; public byte PosY; public char Value; }
[Serializable] public struct DataCrosswordProgress { public int Id; public List<DataCrosswordLetter> Letters; }
}

static class Conformance {
  static string B64(string s) { return Convert.ToBase64String(Encoding.UTF8.GetBytes(s)); }
  static string Unb64(string s) { return Encoding.UTF8.GetString(Convert.FromBase64String(s)); }

  static object Deserialize(string path) {
    using (var stream = File.OpenRead(path)) return new BinaryFormatter().Deserialize(stream);
  }
  static void Serialize(object graph, string path) {
    using (var stream = File.Create(path)) new BinaryFormatter().Serialize(stream, graph);
  }

  static void CrossWrite(string desc, string outPath) {
    var cross = new Res.Data.Cross { text = new string[0], data = new Res.Data.ByteAsset[0] };
    var texts = new List<string>();
    var assets = new List<Res.Data.ByteAsset>();
    foreach (var line in File.ReadAllLines(desc)) {
      var p = line.Split(' ');
      if (p[0] == "version") cross.version = int.Parse(p[1]);
      else if (p[0] == "text") texts.Add(Unb64(p[1]));
      else if (p[0] == "null-asset") assets.Add(null);
      else if (p[0] == "asset") {
        Type type = null;
        if (p[2] != "-") type = Type.GetType(Unb64(p[2]) + ", " + Unb64(p[3]), true);
        assets.Add(new Res.Data.ByteAsset { name = Unb64(p[1]), type = type, bytes = Convert.FromBase64String(p[4]) });
      }
    }
    cross.text = texts.ToArray();
    cross.data = assets.ToArray();
    Serialize(cross, outPath);
  }

  static void CrossDump(string inPath) {
    var cross = (Res.Data.Cross)Deserialize(inPath);
    var o = new StringBuilder();
    o.Append("version " + cross.version + "\n");
    foreach (var t in cross.text) o.Append("text " + B64(t) + "\n");
    foreach (var a in cross.data) {
      if (a == null) { o.Append("null-asset\n"); continue; }
      string type = a.type == null ? "- -" : B64(a.type.FullName) + " " + B64(a.type.Assembly.FullName);
      o.Append("asset " + B64(a.name) + " " + type + " " + Convert.ToBase64String(a.bytes) + "\n");
    }
    Console.Write(o.ToString());
  }

  static object ParseValue(string kind, string v) {
    switch (kind) {
      case "int": return int.Parse(v);
      case "long": return long.Parse(v);
      case "ints": return v.Length == 0 ? new int[0] : v.Split(',').Select(int.Parse).ToArray();
      case "scores":
        return v.Length == 0 ? new Res.DataCrosswordScore[0] : v.Split(',').Select(s => {
          var f = s.Split(':');
          return new Res.DataCrosswordScore { Id = int.Parse(f[0]), ScoreMax = byte.Parse(f[1]), Score = byte.Parse(f[2]) };
        }).ToArray();
      case "progress":
        return v.Length == 0 ? new Res.DataCrosswordProgress[0] : v.Split('/').Select(s => {
          var idAndLetters = s.Split('=');
          var letters = new List<Res.DataCrosswordLetter>();
          if (idAndLetters[1].Length > 0) {
            foreach (var l in idAndLetters[1].Split(';')) {
              var f = l.Split('.');
              letters.Add(new Res.DataCrosswordLetter { PosX = byte.Parse(f[0]), PosY = byte.Parse(f[1]),
                                                        Value = (char)int.Parse(f[2]) });
            }
          }
          return new Res.DataCrosswordProgress { Id = int.Parse(idAndLetters[0]), Letters = letters };
        }).ToArray();
      default: return null;
    }
  }

  static string FormatValue(object value) {
    if (value == null) return "null -";
    if (value is int) return "int " + value;
    if (value is long) return "long " + value;
    if (value is int[]) return "ints " + string.Join(",", (int[])value);
    if (value is Res.DataCrosswordScore[])
      return "scores " + string.Join(",", ((Res.DataCrosswordScore[])value).Select(s => s.Id + ":" + s.ScoreMax + ":" + s.Score));
    if (value is Res.DataCrosswordProgress[])
      return "progress " + string.Join("/", ((Res.DataCrosswordProgress[])value).Select(p =>
          p.Id + "=" + string.Join(";", p.Letters.Select(l => l.PosX + "." + l.PosY + "." + (int)l.Value))));
    return "other " + value.GetType().FullName;
  }

  static void ListWrite(string desc, string outPath) {
    var list = new List<Res.UserData.Field_1>();
    foreach (var line in File.ReadAllLines(desc)) {
      var p = line.Split(' ');
      if (p[0] != "field") continue;
      list.Add(new Res.UserData.Field_1 { Id = (Res.UserData.Keys)int.Parse(p[1]),
                                          Type = (Res.UserData.DataType)short.Parse(p[2]),
                                          Value = ParseValue(p[3], p.Length > 4 ? p[4] : "") });
    }
    Serialize(list, outPath);
  }

  // Version 0: "field ID TYPENAME KIND VALUE", the value's runtime type by name.
  static void List0Write(string desc, string outPath) {
    var list = new List<Res.UserData.Field>();
    foreach (var line in File.ReadAllLines(desc)) {
      var p = line.Split(' ');
      if (p[0] != "field") continue;
      list.Add(new Res.UserData.Field { Id = (Res.UserData.Keys)int.Parse(p[1]), Type = Type.GetType(p[2], true),
                                        Value = ParseValue(p[3], p.Length > 4 ? p[4] : "") });
    }
    Serialize(list, outPath);
  }

  // A local date-time (in the process's time zone) and its binary form, both ways.
  static void TimeToBinary(string[] a) {
    var dt = new DateTime(int.Parse(a[1]), int.Parse(a[2]), int.Parse(a[3]), int.Parse(a[4]), int.Parse(a[5]), 0,
                          DateTimeKind.Local);
    Console.WriteLine(dt.ToBinary());
  }
  static void TimeFromBinary(string[] a) {
    var dt = DateTime.FromBinary(long.Parse(a[1]));
    Console.WriteLine(dt.ToString("yyyy-MM-ddTHH:mm:ss", System.Globalization.CultureInfo.InvariantCulture));
  }

  static void ListDump(string inPath) {
    var list = (List<Res.UserData.Field_1>)Deserialize(inPath);
    var o = new StringBuilder();
    foreach (var f in list) o.Append("field " + (int)f.Id + " " + (short)f.Type + " " + FormatValue(f.Value) + "\n");
    Console.Write(o.ToString());
  }

  static int Main(string[] args) {
    try {
      switch (args[0]) {
        case "cross-write": CrossWrite(args[1], args[2]); break;
        case "cross-dump": CrossDump(args[1]); break;
        case "list-write": ListWrite(args[1], args[2]); break;
        case "list-dump": ListDump(args[1]); break;
        case "list0-write": List0Write(args[1], args[2]); break;
        case "time-tobinary": TimeToBinary(args); break;
        case "time-frombinary": TimeFromBinary(args); break;
        default: Console.Error.WriteLine("unknown command " + args[0]); return 2;
      }
      return 0;
    } catch (Exception e) {
      Console.Error.WriteLine("error: " + e.GetType().FullName + ": " + e.Message);
      return 1;
    }
  }
}
