import { describe, expect, it } from "vitest";
import { columnCount, estimatedRowHeight, gridColumns, gridWindow } from "../grid-window";

describe("movie grid window", () => {
  it.each([
    [0, 1],
    [139, 1],
    [292, 2],
    [291, 1],
    [820, 5],
  ])("a width of %dpx holds %d columns of at least 140px", (width, columns) => {
    expect(columnCount(width)).toBe(columns);
  });

  it.each([
    [1000, 900, 6],
    [660, 900, 4],
    [660, 300, 5],
    [700, 300, 6],
    [700, 100, 6],
  ])("a grid %dpx wide and %dpx high has %d columns, a whole card fitting its height where it can", (width, height, columns) => {
    expect(gridColumns(width, height)).toBe(columns);
    if (height > 300) expect(columns).toBe(columnCount(width));
    else if (height === 300) expect(estimatedRowHeight(width, columns)).toBeLessThanOrEqual(height - 40);
  });

  it("draws the visible rows and two more on each side, placed as in the whole grid", () => {
    // rows 100px high, 12px apart: row r starts at 112 r
    const window = gridWindow({ count: 1000, columns: 5, rowHeight: 100, top: 1120, viewportHeight: 300 });
    expect(window).toEqual({ first: 40, end: 75, offsetTop: 896, totalHeight: 200 * 112 - 12 });
  });

  it("stays inside the list at both ends", () => {
    expect(gridWindow({ count: 7, columns: 5, rowHeight: 100, top: -20, viewportHeight: 800 })).toEqual({
      first: 0,
      end: 7,
      offsetTop: 0,
      totalHeight: 212,
    });
    expect(gridWindow({ count: 7, columns: 5, rowHeight: 100, top: 5000, viewportHeight: 800 })).toMatchObject({
      first: 10,
      end: 7,
    });
    expect(gridWindow({ count: 0, columns: 3, rowHeight: 100, top: 0, viewportHeight: 800 }).totalHeight).toBe(0);
  });
});
