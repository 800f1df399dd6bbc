import { copyFile, mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { screenshot } from "./support/browser";
import {
  episodeDestination,
  localSource,
  movieDestination,
  readLibrary,
  type Episode,
  type Library,
  type Movie,
  type Series,
} from "./support/library";
import {
  expectCount,
  expectText,
  movieCard,
  movieCards,
  moviesScreen,
  onDiskPanel,
  queuePanel,
  showsScreen,
  tabButton,
  textOf,
} from "./support/ui";
import { useWorld } from "./support/world";

// Browsing the sample library: the Movies and TV Shows screens, the selection
// in the queue panel, and what the destination folders already hold.

const world = useWorld({ configured: true });
let library: Library;

beforeAll(async () => {
  library = await readLibrary(world.backend);
});

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const isUnique = (movie: Movie) => library.movies.filter((m) => m.title === movie.title).length === 1;
const isWatched = (movie: Movie) => library.watchedMovies.has(movie.tmdbId);
const episodeWatched = (series: Series, episode: Episode) =>
  library.watchedEpisodes.has(`${series.tvdbId}-${episode.seasonNumber}-${episode.episodeNumber}`);
const seasonCode = (n: number) => `S${String(n).padStart(2, "0")}`;

/** A series with a season whose episodes are partly watched, and another season. */
async function seriesWithWatchedSeason() {
  for (const series of library.shows) {
    const episodes = await library.episodes(series.id);
    const inSeason = (n: number) => episodes.filter((e) => e.seasonNumber === n);
    const mixed = series.seasons.find((s) => {
      const watched = inSeason(s.seasonNumber).filter((e) => episodeWatched(series, e)).length;
      return watched > 0 && watched < inSeason(s.seasonNumber).length;
    });
    const other = series.seasons.find((s) => s !== mixed && inSeason(s.seasonNumber).length > 1);
    if (mixed && other) return { series, episodes, mixed: mixed.seasonNumber, other: other.seasonNumber, inSeason };
  }
  throw new Error("the sample library has no series with a partly watched season");
}

describe("Movies screen", () => {
  it("shows the unwatched movies and filters, sorts and selects them", async () => {
    const page = await world.open();
    const screen = moviesScreen(page);
    const counter = screen.getByText(/ movies · \d+ selected$/);
    const unwatched = library.movies.filter((m) => !isWatched(m));
    await expectText(counter, `${unwatched.length} movies · 0 selected`);
    await screenshot(page, "movies");

    // Every control of the toolbar is within the screen, not under the queue panel.
    const screenBox = (await screen.boundingBox())!;
    for (const control of await screen.getByRole("toolbar").locator("input, select, button").all()) {
      const box = (await control.boundingBox())!;
      expect(box.x + box.width, await control.evaluate((element) => element.outerHTML)).toBeLessThanOrEqual(
        screenBox.x + screenBox.width,
      );
    }

    const firstCard = movieCards(page).first();
    const byTitle = [...unwatched].sort((a, b) => a.title.localeCompare(b.title));
    await expectText(firstCard, byTitle[0].title);
    const sort = screen.getByRole("combobox", { name: "Sort" });
    await sort.selectOption({ label: "Newest first" });
    await expectText(firstCard, String(Math.max(...unwatched.map((m) => m.year))));
    await sort.selectOption({ label: "Largest first" });
    const largest = unwatched.reduce((a, b) => (b.fileSizeBytes > a.fileSizeBytes ? b : a));
    await expectText(firstCard, largest.title);

    // Search ignores case; the genre and the tag narrow it further.
    const search = screen.getByPlaceholder("Search movies…");
    const word = unwatched[0].title.split(" ")[1];
    const found = unwatched.filter((m) => m.title.toLowerCase().includes(word.toLowerCase()));
    await search.fill(word.toUpperCase());
    await expectText(counter, `${found.length} movies · 0 selected`);
    await expectCount(movieCards(page), found.length);
    await search.fill("");
    const genre = unwatched[0].genres![0];
    const inGenre = unwatched.filter((m) => m.genres?.includes(genre));
    await screen.getByRole("combobox", { name: "Genre" }).selectOption(genre);
    await expectText(counter, `${inGenre.length} movies · 0 selected`);
    const tags = await world.backend.api<{ id: number; label: string }[]>("/movies/tags");
    const tag = tags.find((t) => inGenre.some((m) => m.tags?.includes(t.id)))!;
    await screen.getByRole("combobox", { name: "Tag" }).selectOption({ label: tag.label });
    await expectText(counter, `${inGenre.filter((m) => m.tags?.includes(tag.id)).length} movies · 0 selected`);
    await screen.getByRole("combobox", { name: "Tag" }).selectOption({ label: "All tags" });
    await screen.getByRole("combobox", { name: "Genre" }).selectOption({ label: "All genres" });

    // "Show all" brings back the watched movies, dimmed and badged.
    await screen.getByRole("button", { name: "Hide watched" }).click();
    await expectText(counter, `${library.movies.length} movies · 0 selected`);
    const watched = library.movies.find((m) => isWatched(m) && isUnique(m))!;
    await search.fill(watched.title);
    await expectText(movieCard(page, watched.title), "✓ Watched");
    expect(await movieCard(page, watched.title).evaluate((card) => getComputedStyle(card).opacity)).toBe("0.5");

    // A click selects a movie and a second click takes it out again.
    const [first, second] = unwatched.filter(isUnique);
    const queue = queuePanel(page);
    for (const movie of [first, second]) {
      await search.fill(movie.title);
      await movieCard(page, movie.title).click();
      await expect.poll(() => movieCard(page, movie.title).getAttribute("aria-pressed")).toBe("true");
    }
    await expectText(counter, "· 2 selected");
    await expectCount(queue.getByRole("listitem"), 2);
    await expectText(queue.getByRole("listitem", { name: first.title, exact: true }), first.title);
    await movieCard(page, second.title).click();
    await expectText(counter, "· 1 selected");
    await queue.getByRole("button", { name: `Remove ${first.title}` }).click();
    await expectText(queue, "Nothing selected");
  });
});

describe("TV Shows screen", () => {
  it("queues a season with and without 'Unwatched only'", async () => {
    const { series, mixed, other, inSeason } = await seriesWithWatchedSeason();
    const page = await world.open();
    await tabButton(page, "📺 TV Shows").click();
    const screen = showsScreen(page);
    await expectText(screen.getByText(/ shows · \d+ seasons? selected$/), `${library.shows.length} shows · 0 seasons selected`);

    await screen.getByRole("button", { name: new RegExp(`^${escape(series.title)}`), expanded: false }).click();
    const seasonRow = (n: number) => screen.getByRole("button", { name: new RegExp(`Season ${n}\\b`) });

    // The switch starts on: only the unwatched episodes are listed.
    const mixedEpisodes = inSeason(mixed);
    const mixedWatched = mixedEpisodes.filter((e) => episodeWatched(series, e)).length;
    await seasonRow(mixed).click();
    await expect.poll(() => seasonRow(mixed).getAttribute("aria-pressed")).toBe("true");
    await expectText(screen, `${mixedEpisodes.length - mixedWatched} unwatched episodes${mixedWatched} watched`);

    // Turned off before selecting, the season is queued with all its episodes.
    const otherRow = seasonRow(other);
    await otherRow.getByRole("switch", { name: "Unwatched only" }).click();
    await expect.poll(() => otherRow.getByRole("switch").getAttribute("aria-checked")).toBe("false");
    expect(await otherRow.getAttribute("aria-pressed")).toBe("false");
    await otherRow.click();
    await expectText(screen, `${inSeason(other).length} total episodes`);

    await expectText(screen.getByText(/ shows · \d+ seasons? selected$/), "· 2 seasons selected");
    const codes = [mixed, other].map(seasonCode).sort().join(", ");
    await expectText(screen.getByRole("button", { name: new RegExp(`^${escape(series.title)}`) }), codes);

    const queue = queuePanel(page);
    const queued = (n: number) => queue.getByRole("listitem", { name: `${series.title} season ${n}`, exact: true });
    await expectText(queued(mixed), `Season ${mixed} · unwatched only${mixedEpisodes.length} eps`);
    await expectText(queued(other), `Season ${other} ${inSeason(other).length} eps`);
    await screenshot(page, "shows");
  });
});

describe("On disk", () => {
  it("marks what the destinations hold and lists it in the On Disk panel", async () => {
    const { series, episodes, mixed, other, inSeason } = await seriesWithWatchedSeason();
    const movie = library.movies.filter(isUnique).find((m) => !isWatched(m))!;
    const place = async (serverPath: string, destination: string) => {
      await mkdir(path.dirname(destination), { recursive: true });
      await copyFile(localSource(world.samples.mediaDir, serverPath), destination);
    };
    await place(movie.filePath, movieDestination(world.moviesDest, movie));
    const partly = inSeason(mixed).slice(0, 1);
    for (const episode of [...partly, ...inSeason(other)])
      await place(episode.filePath, episodeDestination(world.tvDest, episode));
    // A loose episode file that names its series, and a file that names none.
    await writeFile(path.join(world.tvDest, "Loose Show - S02E05 - Pilot.mkv"), "video");
    await writeFile(path.join(world.tvDest, "trailer.mkv"), "video");

    const page = await world.open();
    const onDisk = onDiskPanel(page);
    await expectText(onDisk, "🎬 On Disk");
    await expectText(onDisk, "1 files · ");
    await expectText(onDisk, path.basename(movieDestination(world.moviesDest, movie)));
    await moviesScreen(page).getByPlaceholder("Search movies…").fill(movie.title);
    await movieCard(page, movie.title).click();
    await expectText(queuePanel(page).getByRole("listitem", { name: movie.title, exact: true }), "✓ on disk");

    await tabButton(page, "📺 TV Shows").click();
    await expectText(onDisk, "📺 On Disk");
    await expectText(onDisk, `${partly.length + inSeason(other).length + 2} files · `);
    const seriesFolder = path.basename(path.dirname(path.dirname(episodeDestination(world.tvDest, episodes[0]))));
    const loose = onDisk.getByRole("button", { name: /Loose Show/ });
    await expectText(loose, "▸");
    await loose.click();
    await expectText(onDisk, "Season 2");
    await onDisk.getByRole("button", { name: new RegExp(escape(seriesFolder)) }).click();
    await expectText(onDisk, path.basename(episodeDestination(world.tvDest, inSeason(other)[0])));

    // Expanded, the series shows which of its seasons are on disk.
    const screen = showsScreen(page);
    await screen.getByRole("button", { name: new RegExp(`^${escape(series.title)}`), expanded: false }).click();
    await screen.getByTitle("Some episodes on disk").first().waitFor();
    const seasonRow = (n: number) => screen.getByRole("button", { name: new RegExp(`Season ${n}\\b`) });
    await seasonRow(other).getByTitle("All episodes on disk").waitFor();
    await seasonRow(mixed).getByTitle("Some episodes on disk").waitFor();

    // All episodes, so that the check covers the watched ones too.
    for (const n of [other, mixed]) {
      await seasonRow(n).getByRole("switch", { name: "Unwatched only" }).click();
      await seasonRow(n).click();
    }
    const queue = queuePanel(page);
    await expectText(queue.getByRole("listitem", { name: `${series.title} season ${other}`, exact: true }), "✓ all on disk");
    await expectText(
      queue.getByRole("listitem", { name: `${series.title} season ${mixed}`, exact: true }),
      `${partly.length}/${inSeason(mixed).length} on disk`,
    );
    await screenshot(page, "on-disk");
    expect(await textOf(onDisk)).toContain("Loose Show");
  });
});
