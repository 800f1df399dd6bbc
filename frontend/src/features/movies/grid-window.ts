// The movie grid draws only the rows near the viewport; these rules place
// them where the full grid (columns of at least 140px, 12px apart) would.

export const GRID_GAP = 12;
export const GRID_PADDING = 20;
const MIN_COLUMN_WIDTH = 140;
const SMALLEST_COLUMN_WIDTH = 96;
/** Below its 2:3 poster a card has about this much text and border. */
const CARD_TEXT_HEIGHT = 76;
const OVERSCAN_ROWS = 2;

/** Columns that repeat(auto-fill, minmax(140px, 1fr)) makes of a width. */
export const columnCount = (width: number): number =>
  Math.max(1, Math.floor((width + GRID_GAP) / (MIN_COLUMN_WIDTH + GRID_GAP)));

/**
 * The grid's columns: those of at least 140px, or more, narrower ones in a
 * window so short (a small screen, a high zoom) that a card would not fit
 * whole in the grid's height; never narrower than 96px.
 */
export function gridColumns(width: number, viewportHeight: number): number {
  const widest = Math.max(SMALLEST_COLUMN_WIDTH, (viewportHeight - 2 * GRID_PADDING - CARD_TEXT_HEIGHT) / 1.5);
  const narrowest = Math.max(1, Math.floor((width + GRID_GAP) / (SMALLEST_COLUMN_WIDTH + GRID_GAP)));
  return Math.max(columnCount(width), Math.min(narrowest, Math.ceil((width + GRID_GAP) / (widest + GRID_GAP))));
}

/** A card's height before one is measured. */
export const estimatedRowHeight = (width: number, columns: number): number =>
  ((width - GRID_GAP * (columns - 1)) / columns) * 1.5 + CARD_TEXT_HEIGHT;

export type GridWindow = { first: number; end: number; offsetTop: number; totalHeight: number };

type GridWindowInput = {
  count: number;
  columns: number;
  rowHeight: number;
  /** Scroll position relative to the grid's top edge. */
  top: number;
  viewportHeight: number;
};

/** The items [first, end) to draw, how far down the first row sits, and the full grid's height. */
export function gridWindow({ count, columns, rowHeight, top, viewportHeight }: GridWindowInput): GridWindow {
  const rows = Math.ceil(count / columns);
  const stride = rowHeight + GRID_GAP;
  const firstRow = Math.min(rows, Math.max(0, Math.floor(top / stride) - OVERSCAN_ROWS));
  const endRow = Math.min(rows, Math.max(firstRow, Math.ceil((top + viewportHeight) / stride) + OVERSCAN_ROWS));
  return {
    first: firstRow * columns,
    end: Math.min(count, endRow * columns),
    offsetTop: firstRow * stride,
    totalHeight: rows > 0 ? rows * stride - GRID_GAP : 0,
  };
}
