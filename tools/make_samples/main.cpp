// make_samples OUTDIR: writes the sample pictures, 320 x 200 in the grey palette (colour
// index i is grey level i, so brightness rises with the index).
//
// vorline turns a colour index into one of four levels, index / 64, so both pictures are
// drawn to read well in those four steps as well as in the full 256 greys: broad areas in
// each of the bands 0-63, 64-127, 128-191 and 192-255, and shapes about the size of the
// 79 x 48 capture box.
//
// The pictures are shown on the old 4:3 screen, where a pixel is 1.2 times as tall as it is
// wide, so a shape that is round on the screen is an ellipse in pixels, 1.2 times wider than
// tall: distances are measured with the vertical one stretched by kPixelAspect.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kit/pcx_writer.h"
#include "kit/screen.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
using vorline::kit::kPixelAspect;  // a pixel's height on the screen over its width

// Distance on the screen, in pixel widths, of (dx, dy) pixels.
double screen_distance(double dx, double dy) { return std::hypot(dx, dy * kPixelAspect); }

struct Canvas {
  std::vector<double> v = std::vector<double>(std::size_t{kWidth} * std::size_t{kHeight}, 0.0);
  double& at(int x, int y) {
    return v[static_cast<std::size_t>(y) * std::size_t{kWidth} + static_cast<std::size_t>(x)];
  }
};

std::uint8_t to_index(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

vorline::kit::PcxPicture picture_of(Canvas& c) {
  vorline::kit::PcxPicture p;
  p.width = kWidth;
  p.height = kHeight;
  p.indices.reserve(c.v.size());
  for (double value : c.v) {
    p.indices.push_back(to_index(value));
  }
  p.palette = vorline::kit::grey_palette();
  return p;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

struct Sphere {
  double cx, cy, r;  // r in pixel widths: r pixels across, r / kPixelAspect down
};

// Light from the upper left, a little in front.
constexpr double kLightX = -0.55, kLightY = -0.62, kLightZ = 0.56;

// Shade of a lit sphere at (x, y), or a negative number outside it.
double sphere_shade(const Sphere& s, double x, double y) {
  const double nx = (x - s.cx) / s.r;
  const double ny = (y - s.cy) * kPixelAspect / s.r;
  const double d2 = nx * nx + ny * ny;
  if (d2 > 1.0) {
    return -1.0;
  }
  const double nz = std::sqrt(1.0 - d2);
  const double len = std::sqrt(kLightX * kLightX + kLightY * kLightY + kLightZ * kLightZ);
  const double diffuse = std::max(0.0, (nx * kLightX + ny * kLightY + nz * kLightZ) / len);
  // Reflection of the light about the normal, seen from the front.
  const double rz = 2 * nz * (nx * kLightX + ny * kLightY + nz * kLightZ) / len - kLightZ / len;
  const double specular = std::pow(std::max(0.0, rz), 24.0);
  return 28.0 + 200.0 * diffuse + 60.0 * specular;
}

Canvas shaded_scene() {
  Canvas c;
  constexpr double kHorizon = 104.0;
  const Sphere ball{160.0, 94.0, 21.0};
  const Sphere pebble{62.0, 150.0, 13.0};
  // The sun stands in the top-left corner, where the capture box starts, so that the first
  // grab has a shape and all four bands in it; the light on the balls comes from there too.
  const Sphere sun{38.0, 22.0, 12.0};
  // Where each ball touches the floor.
  const double ball_floor = ball.cy + ball.r / kPixelAspect;
  const double pebble_floor = pebble.cy + pebble.r / kPixelAspect;

  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      double v;
      if (fy < kHorizon) {
        // Sky: dark at the top, brightening to a haze at the horizon, with a glow round the
        // sun.
        const double t = fy / kHorizon;
        v = 18.0 + 170.0 * t * t;
        const double ds = screen_distance(fx - sun.cx, fy - sun.cy);
        v += 150.0 * std::exp(-(ds - sun.r) / 14.0);
        if (ds < sun.r) {
          v = 250.0;
        }
      } else {
        // Floor: a checkerboard in perspective, fading into the haze at the horizon.
        const double depth = 1400.0 / (fy - kHorizon + 6.0);
        const double u = (fx - 160.0) * depth / 200.0;
        const double w = depth;
        const bool light_tile =
            (static_cast<int>(std::floor(u / 3.0)) + static_cast<int>(std::floor(w / 3.0))) % 2 ==
            0;
        const double near = light_tile ? 232.0 : 84.0;
        const double haze = smoothstep(kHorizon, kHorizon + 70.0, fy);
        v = 175.0 + (near - 175.0) * haze;
        // Soft shadows, thrown down and to the right of each ball.
        const double sx = (fx - (ball.cx + 18.0)) / (ball.r * 1.25);
        const double sy = (fy - (ball_floor + 1.0)) / (ball.r * 0.32);
        const double px = (fx - (pebble.cx + 11.0)) / (pebble.r * 1.25);
        const double py = (fy - (pebble_floor + 1.0)) / (pebble.r * 0.35);
        const double shadow = std::max(1.0 - smoothstep(0.6, 1.0, std::hypot(sx, sy)),
                                       1.0 - smoothstep(0.6, 1.0, std::hypot(px, py)));
        v *= 1.0 - 0.78 * shadow;
      }
      for (const Sphere& s : {ball, pebble}) {
        const double shade = sphere_shade(s, fx, fy);
        if (shade >= 0.0) {
          v = shade;
        }
      }
      c.at(x, y) = v;
    }
  }
  return c;
}

// The middle of each of the four bands that vorline tells apart.
constexpr double kBand[4] = {32.0, 96.0, 160.0, 224.0};

Canvas test_card() {
  Canvas c;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      double v = 40.0;  // background: the darkest band, blank in the text picture
      // A grid of squares: a line every 40 pixels across and every 33 1/3 rows down (40 /
      // kPixelAspect), two pixels wide so that every second row still meets it.
      if (x % 40 < 2 || (y * 3) % 100 < 6) {
        v = 150.0;
      }

      // Top strip: 16 grey steps of 20 pixels, four in each band.
      if (y >= 6 && y < 30) {
        const int step = x / 20;
        v = 8.0 + 16.0 * step;
      }
      // Bottom strip: a smooth ramp from black to white.
      if (y >= 172 && y < 194) {
        v = 255.0 * x / (kWidth - 1);
      }

      // Centre: four bars, one a band, inside a white ring.
      const double r = screen_distance(fx - 160.0, fy - 100.0);
      if (r < 58.0) {
        v = kBand[std::clamp((x - 102) / 29, 0, 3)];
      }
      if (r >= 58.0 && r < 63.0) {
        v = 250.0;
      }

      // Corner discs the size of the capture box: a shaded ball, a band target, a pale ring
      // round a dark middle, and a checker.
      struct Disc {
        double cx, cy;
      };
      const Disc discs[4] = {{44, 100}, {276, 100}, {44, 150}, {276, 150}};
      for (int i = 0; i < 4; ++i) {
        const double d = screen_distance(fx - discs[i].cx, fy - discs[i].cy);
        if (d >= 19.0) {
          continue;
        }
        switch (i) {
          case 0:
            // Lit from the upper left: brightest 7 screen units up and left of the middle.
            v = 30.0 +
                225.0 * std::clamp(1.0 - screen_distance(fx - discs[i].cx + 7.0,
                                                         fy - discs[i].cy + 7.0 / kPixelAspect) /
                                             30.0,
                                   0.0, 1.0);
            break;
          case 1:
            v = kBand[3 - std::min(3, static_cast<int>(d / 5.0))];
            break;
          case 2:
            v = d < 9.0 ? kBand[0] : kBand[3];
            break;
          default:
            // 6 x 5 pixels a square: square on the screen.
            v = ((x / 6 + y / 5) % 2 == 0) ? kBand[3] : kBand[0];
            break;
        }
      }
      c.at(x, y) = v;
    }
  }
  return c;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Sample {
    const char* name;
    Canvas (*draw)();
  };
  for (const Sample& s :
       {Sample{"shaded_scene.pcx", shaded_scene}, Sample{"test_card.pcx", test_card}}) {
    Canvas canvas = s.draw();
    const std::string path = dir + "/" + s.name;
    if (!write_file(path, vorline::kit::encode_pcx(picture_of(canvas)))) {
      std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
