// The reference runtime's side of the benchmarks, kept warm: one request a line on standard input, one
// answer a line (microseconds per call, the mean of ROUNDS calls after a few unmeasured ones).
//   deserialize PATH ROUNDS    BinaryFormatter.Deserialize of the file held in memory
//   load-plain PATH ROUNDS     the same, then every picture decoded by a plain managed PNG reader
//   load-drawing PATH ROUNDS   the same, then every picture decoded by System.Drawing (libgdiplus)
// Compiled with Conformance.cs, so that the records' types are those the files name.
using System;
using System.Drawing;
using System.Drawing.Imaging;
using System.IO;
using System.Runtime.InteropServices;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class BenchReference {
  static int BigEndian(byte[] b, int at) {
    return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  }

  // 8-bit RGB or RGBA, not interlaced (what crossword pictures are): inflate, then each row's filter
  // chosen once and its loop free of branches.
  static byte[] DecodePlain(byte[] png) {
    int pos = 8, width = 0, height = 0, colorType = 6;
    var idat = new MemoryStream();
    while (pos + 8 <= png.Length) {
      int length = BigEndian(png, pos);
      string type = Encoding.ASCII.GetString(png, pos + 4, 4);
      if (type == "IHDR") {
        width = BigEndian(png, pos + 8);
        height = BigEndian(png, pos + 12);
        colorType = png[pos + 17];
      } else if (type == "IDAT") {
        idat.Write(png, pos + 8, length);
      } else if (type == "IEND") {
        break;
      }
      pos += 12 + length;
    }
    int bpp = colorType == 6 ? 4 : 3, stride = width * bpp;
    var raw = new byte[(stride + 1) * height];
    idat.Position = 2;  // the zlib header
    using (var z = new System.IO.Compression.DeflateStream(idat, System.IO.Compression.CompressionMode.Decompress)) {
      int read = 0;
      while (read < raw.Length) {
        int n = z.Read(raw, read, raw.Length - read);
        if (n <= 0) break;
        read += n;
      }
    }
    // Unfiltered in place: a row's previous row is the one above it in `raw`.
    for (int y = 0; y < height; ++y) {
      int row = y * (stride + 1) + 1, up = row - stride - 1;
      switch (raw[row - 1]) {
        case 1:
          for (int i = bpp; i < stride; ++i) raw[row + i] += raw[row + i - bpp];
          break;
        case 2:
          if (y > 0) for (int i = 0; i < stride; ++i) raw[row + i] += raw[up + i];
          break;
        case 3:
          for (int i = 0; i < stride; ++i) {
            int a = i >= bpp ? raw[row + i - bpp] : 0, b = y > 0 ? raw[up + i] : 0;
            raw[row + i] += (byte)((a + b) >> 1);
          }
          break;
        case 4:
          for (int i = 0; i < stride; ++i) {
            int a = i >= bpp ? raw[row + i - bpp] : 0, b = y > 0 ? raw[up + i] : 0;
            int c = i >= bpp && y > 0 ? raw[up + i - bpp] : 0;
            int p = a + b - c, pa = Math.Abs(p - a), pb = Math.Abs(p - b), pc = Math.Abs(p - c);
            raw[row + i] += (byte)(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
          }
          break;
      }
    }
    var rgba = new byte[width * height * 4];
    if (bpp == 4) {
      for (int y = 0; y < height; ++y) Buffer.BlockCopy(raw, y * (stride + 1) + 1, rgba, y * stride, stride);
    } else {
      for (int y = 0, o = 0; y < height; ++y)
        for (int s = y * (stride + 1) + 1, e = s + stride; s < e; s += 3, o += 4) {
          rgba[o] = raw[s];
          rgba[o + 1] = raw[s + 1];
          rgba[o + 2] = raw[s + 2];
          rgba[o + 3] = 255;
        }
    }
    return rgba;
  }

  static byte[] DecodeDrawing(byte[] png) {
    using (var bitmap = new Bitmap(new MemoryStream(png))) {
      var data = bitmap.LockBits(new Rectangle(0, 0, bitmap.Width, bitmap.Height), ImageLockMode.ReadOnly,
                                 PixelFormat.Format32bppArgb);
      var pixels = new byte[data.Stride * data.Height];
      Marshal.Copy(data.Scan0, pixels, 0, pixels.Length);
      bitmap.UnlockBits(data);
      return pixels;
    }
  }

  static double Time(Action call, int rounds) {
    for (int i = 0; i < 3; ++i) call();
    var watch = System.Diagnostics.Stopwatch.StartNew();
    for (int i = 0; i < rounds; ++i) call();
    watch.Stop();
    return watch.Elapsed.TotalMilliseconds * 1000.0 / rounds;
  }

  static int Main() {
    var formatter = new BinaryFormatter();
    string line;
    while ((line = Console.ReadLine()) != null) {
      try {
        var p = line.Split(' ');
        byte[] bytes = File.ReadAllBytes(p[1]);
        int rounds = int.Parse(p[2]);
        Func<byte[], byte[]> decode = p[0] == "load-plain" ? DecodePlain : p[0] == "load-drawing" ? DecodeDrawing
                                                                                                  : (Func<byte[], byte[]>)null;
        if (p[0] != "deserialize" && decode == null) throw new ArgumentException("unknown request " + p[0]);
        double us = Time(() => {
          var cross = (Res.Data.Cross)formatter.Deserialize(new MemoryStream(bytes));
          if (decode != null)
            foreach (var asset in cross.data)
              if (asset != null && asset.bytes != null && asset.bytes.Length > 8) decode(asset.bytes);
        }, rounds);
        Console.WriteLine(us.ToString("F3", System.Globalization.CultureInfo.InvariantCulture));
      } catch (Exception e) {
        Console.WriteLine("error " + e.GetType().Name + ": " + e.Message.Replace('\n', ' '));
      }
    }
    return 0;
  }
}
