// Sample Java for comparing highlighters.
package com.example.sample;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.*;
import java.util.concurrent.CompletableFuture;
import java.util.function.Function;
import java.util.stream.Collectors;
import static java.util.Objects.requireNonNull;

/**
 * A small inventory with generic lookups.
 *
 * @param <T> the item type
 * @author sample
 */
@SuppressWarnings({"unchecked", "rawtypes"})
public final class Inventory<T extends Comparable<T>> implements Iterable<T> {
    private static final int MAX_ITEMS = 1_000;
    private static final double RATIO = 1.5e-3;
    private static final long BIG = 9_000_000_000L;
    private static final char SEPARATOR = ';';
    private final Map<String, List<T>> byCategory = new HashMap<>();
    private volatile boolean closed;
    protected transient int modifications = 0x0F;

    public enum State { OPEN, CLOSED, ARCHIVED; }

    public record Entry(String category, int count) {
        public Entry {
            if (count < 0) throw new IllegalArgumentException("negative count: " + count);
        }
    }

    public sealed interface Shape permits Circle, Square {}
    public record Circle(double radius) implements Shape {}
    public record Square(double side) implements Shape {}

    public Inventory() {
        this(State.OPEN);
    }

    private Inventory(State state) {
        closed = state != State.OPEN;
    }

    public synchronized void add(String category, T item) {
        requireNonNull(item, "item");
        if (closed) {
            throw new IllegalStateException("closed");
        }
        byCategory.computeIfAbsent(category, k -> new ArrayList<>()).add(item);
        modifications++;
    }

    public Optional<T> max(String category) {
        return byCategory.getOrDefault(category, List.of()).stream().max(Comparator.naturalOrder());
    }

    public <R> List<R> map(Function<? super T, ? extends R> fn) {
        return byCategory.values().stream().flatMap(Collection::stream).map(fn).collect(Collectors.toList());
    }

    @Override
    public Iterator<T> iterator() {
        return new Iterator<>() {
            private final Iterator<List<T>> outer = byCategory.values().iterator();
            private Iterator<T> inner = Collections.emptyIterator();

            @Override
            public boolean hasNext() {
                while (!inner.hasNext() && outer.hasNext()) inner = outer.next().iterator();
                return inner.hasNext();
            }

            @Override
            public T next() {
                if (!hasNext()) throw new NoSuchElementException();
                return inner.next();
            }
        };
    }

    static double area(Shape shape) {
        return switch (shape) {
            case Circle c -> Math.PI * c.radius() * c.radius();
            case Square s -> s.side() * s.side();
        };
    }

    static String describe(Object o) {
        if (o instanceof String s && !s.isEmpty()) {
            return "string of " + s.length();
        } else if (o instanceof Integer i) {
            return String.format("int %d (%x)", i, i);
        }
        return String.valueOf(o);
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        Inventory<String> inv = new Inventory<>();
        inv.add("fruit", "apple");
        inv.add("fruit", "pear");
        var text = """
            A text block with "quotes"
            and \t escapes.
            """;
        int total = 0;
        for (int i = 0; i < args.length && i < MAX_ITEMS; i++) {
            total += args[i].length() << 1;
        }
        label:
        for (String item : inv) {
            switch (item.charAt(0)) {
                case 'a':
                    continue label;
                default:
                    break label;
            }
        }
        try (var lines = Files.lines(Path.of("data.txt"))) {
            total += (int) lines.filter(l -> !l.isBlank()).count();
        } catch (IOException | UncheckedIOException e) {
            System.err.println("failed: " + e.getMessage());
        } finally {
            System.out.println("done " + total + SEPARATOR + RATIO + BIG);
        }
        CompletableFuture<Integer> future = CompletableFuture.supplyAsync(() -> 42).thenApply(x -> x * 2);
        int[] numbers = {3, 1, 2};
        Arrays.sort(numbers);
        boolean ok = future.join() > 0 && numbers.length != 0 || !inv.closed;
        assert ok : "not ok";
        Object o = ok ? text : null;
        System.out.println(describe(o) + area(new Circle(1.0)) + inv.max("fruit").orElse("none"));
    }
}
