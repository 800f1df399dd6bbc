import { beforeAll, describe, expect, it } from "vitest";
import { foldForSearch } from "../src/lib/search-text";
import { startBackend } from "./support/backend.mjs";
import { screenshot } from "./support/browser";
import {
  episodeDestination,
  exists,
  hasUniqueTitle,
  isEpisodeWatched,
  isMovieWatched,
  readLibrary,
  type Episode,
  type Library,
} from "./support/library";
import {
  expectCount,
  expectText,
  mainButton,
  movieCard,
  movieCards,
  moviesScreen,
  queuePanel,
  queuedSeason,
  seasonBlock,
  seriesCard,
  seriesHeader,
  showsScreen,
  tabButton,
  textOf,
} from "./support/ui";
import { useWorld } from "./support/world";

// What a trip needs beyond whole seasons: the next unwatched episodes,
// single episodes, a queue that outlives a reload and a restart, searches
// that ignore accents, and words for what went wrong with the servers.

const world = useWorld({ configured: true });
let library: Library;

beforeAll(async () => {
  library = await readLibrary(world.backend);
});

const byOrder = (a: Episode, b: Episode) => a.seasonNumber - b.seasonNumber || a.episodeNumber - b.episodeNumber;

/** A series with at least `count` unwatched episodes in its listed seasons, and them in order. */
async function seriesWithUnwatched(count: number) {
  for (const series of library.shows) {
    const listed = new Set(series.seasons.map((s) => s.seasonNumber));
    const episodes = (await library.episodes(series.id)).filter((e) => e.seasonNumber > 0 && listed.has(e.seasonNumber));
    const unwatched = episodes.filter((e) => !isEpisodeWatched(library, series.tvdbId, e)).sort(byOrder);
    if (unwatched.length >= count && unwatched.length < episodes.length) return { series, episodes, unwatched };
  }
  throw new Error(`the sample library has no series with ${count} unwatched episodes`);
}

describe("choosing what to take", () => {
  it("queues the next unwatched episodes of a series and copies just those", async () => {
    const { series, episodes, unwatched } = await seriesWithUnwatched(3);
    const next = unwatched.slice(0, 3);
    const page = await world.open();
    await tabButton(page, "📺 TV Shows").click();
    await seriesCard(page, series.title).getByRole("button", { name: "Next unwatched ▾" }).click();
    await page.getByRole("menuitem", { name: "Next 3 unwatched" }).click();

    const seasons = [...new Set(next.map((e) => e.seasonNumber))];
    await expectCount(queuePanel(page).getByRole("listitem"), seasons.length);
    for (const n of seasons) {
      const total = episodes.filter((e) => e.seasonNumber === n).length;
      const taken = next.filter((e) => e.seasonNumber === n).length;
      await expectText(queuedSeason(page, series.title, n), taken < total ? `${taken} of ${total} episodes` : `${total} eps`);
    }
    await screenshot(page, "next-unwatched");

    await mainButton(page).click();
    await expectCount(queuePanel(page).getByText("Done", { exact: true }), next.length, 30_000);
    for (const episode of episodes)
      expect(await exists(episodeDestination(world.tvDest, episode)), `${episode.seasonNumber}x${episode.episodeNumber}`).toBe(
        next.includes(episode),
      );
  });

  it("queues single episodes of a season, and keeps the queue across a reload", async () => {
    const { series, episodes } = await seriesWithUnwatched(2);
    const seasonNumber = [...episodes].sort(byOrder).at(-1)!.seasonNumber;
    const inSeason = episodes.filter((e) => e.seasonNumber === seasonNumber).sort(byOrder);
    const picked = inSeason.slice(0, Math.min(2, inSeason.length - 1));
    const page = await world.open();
    await tabButton(page, "📺 TV Shows").click();
    await seriesHeader(page, series.title).click();
    const block = seasonBlock(page, seasonNumber);
    await block.getByRole("button", { name: `Episodes of season ${seasonNumber}` }).click();
    const code = (e: Episode) => `S${String(e.seasonNumber).padStart(2, "0")}E${String(e.episodeNumber).padStart(2, "0")}`;
    for (const episode of picked) await block.getByRole("checkbox", { name: new RegExp(`^${code(episode)}\\b`) }).click();
    await expect.poll(() => block.getByRole("checkbox", { name: /^Season / }).getAttribute("aria-checked")).toBe("mixed");
    const entry = queuedSeason(page, series.title, seasonNumber);
    await expectText(entry, `${picked.length} of ${inSeason.length} episodes`);
    await screenshot(page, "single-episodes");

    await page.reload();
    await expectText(entry, `${picked.length} of ${inSeason.length} episodes`);
    await tabButton(page, "📺 TV Shows").click();
    await expectText(showsScreen(page).getByText(/ shows · \d+ seasons? selected$/), "· 1 season selected");
  });

  it("finds titles without regard to accents and letter case, in both screens", async () => {
    // "CAFE" for "Café Archive": a title's accented word, typed without its accents.
    const movie = library.movies.find((m) => !isMovieWatched(library, m) && foldForSearch(m.title) !== m.title.toLowerCase());
    if (!movie) throw new Error("the sample library has no movie title with accents");
    const word = foldForSearch(movie.title)
      .split(" ")
      .find((folded, i) => folded !== movie.title.toLowerCase().split(" ")[i])!;
    const page = await world.open();
    await moviesScreen(page).getByPlaceholder("Search movies…").fill(word.toUpperCase());
    const found = library.movies.filter((m) => !isMovieWatched(library, m) && foldForSearch(m.title).includes(word));
    await expectCount(movieCards(page), found.length);
    expect(found).toContain(movie);

    // And the other way: "ÍRON" finds "Iron River".
    const series = library.shows[0];
    const accented = series.title.split(" ")[0].replace(/[aeiou]/i, (letter) => `${letter}\u0301`.normalize("NFC"));
    await tabButton(page, "📺 TV Shows").click();
    await showsScreen(page).getByPlaceholder("Search shows…").fill(accented.toUpperCase());
    await expectText(seriesHeader(page, series.title), series.title);
  });
});

describe("the saved queue", () => {
  it("drops what the libraries no longer have, with a notice", async () => {
    const kept = library.movies.find((m) => !isMovieWatched(library, m) && hasUniqueTitle(library, m))!;
    const gone = { ...kept, id: 999_999, title: "A Film Radarr Forgot" };
    const page = await world.open();
    await world.backend.api("/queue/saved", { movies: [gone, kept], seasons: [] }, "PUT");
    await page.reload();
    await expectText(queuePanel(page), "No longer in Radarr, dropped from the queue: A Film Radarr Forgot");
    await expectCount(queuePanel(page).getByRole("listitem"), 1);
    await expectText(queuePanel(page).getByRole("listitem"), kept.title);
    await queuePanel(page).getByRole("button", { name: "Dismiss" }).click();
    expect(await textOf(queuePanel(page))).not.toContain("No longer in Radarr");
  });

  it("is there again after the program restarts", async () => {
    const movie = library.movies.find((m) => !isMovieWatched(library, m) && hasUniqueTitle(library, m))!;
    const page = await world.open();
    await moviesScreen(page).getByPlaceholder("Search movies…").fill(movie.title);
    await movieCard(page, movie.title).click();
    await expect
      .poll(async () => (await world.backend.api<{ queue: { movies: { id: number }[] } }>("/queue/saved")).queue.movies)
      .toEqual([expect.objectContaining({ id: movie.id })]);
    await page.context().close();

    await world.backend.stop();
    world.backend = await startBackend(world.backend.dir);
    const again = await world.open({ keepQueue: true });
    await expectText(queuePanel(again).getByRole("listitem"), movie.title);
  });
});

describe("saying what went wrong", () => {
  it("names a wrong key and a refused token on the screens", async () => {
    const settings = await world.backend.api<{ radarr: object; plex: object }>("/settings");
    await world.backend.api("/settings", {
      ...settings,
      radarr: { ...settings.radarr, api_key: "wrong" },
      plex: { ...settings.plex, token: "wrong" },
    });
    try {
      const page = await world.open();
      const refused = "Watched state unavailable: Plex refused the token (HTTP 401).";
      await expectText(moviesScreen(page), refused);
      await screenshot(page, "watched-unavailable");
      // The list is cached; a refresh asks Radarr again.
      await moviesScreen(page).getByRole("button", { name: "Refresh from Radarr" }).click();
      await expectText(moviesScreen(page).getByRole("alert"), "Radarr: wrong API key — check Settings");
      await screenshot(page, "radarr-refused");
      await tabButton(page, "📺 TV Shows").click();
      await expectText(showsScreen(page), refused);
    } finally {
      await world.backend.api("/settings", settings);
    }
  });
});

