// Sample C# for comparing highlighters.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading.Tasks;

namespace Sample.Inventory;

/// <summary>A shape with an area.</summary>
public interface IShape
{
    double Area { get; }
}

public record Circle(double Radius) : IShape
{
    public double Area => Math.PI * Radius * Radius;
}

public readonly struct Point
{
    public Point(int x, int y) => (X, Y) = (x, y);
    public int X { get; }
    public int Y { get; init; }
    public override string ToString() => $"({X}, {Y})";
}

public enum State { Idle, Running = 5, Done }

[Serializable]
public sealed class Store<T> : IEnumerable<T> where T : class, IComparable<T>
{
    private const int MaxItems = 1_000;
    private static readonly double Ratio = 1.5e-3;
    private readonly Dictionary<string, List<T>> _items = new();
    public event EventHandler<T>? Added;

    public string Name { get; }
    public int Count => _items.Values.Sum(list => list.Count);

    public Store(string name)
    {
        Name = name ?? throw new ArgumentNullException(nameof(name));
    }

    public void Add(string category, params T[] values)
    {
        if (Count >= MaxItems)
        {
            throw new InvalidOperationException($"Store {Name} is full ({Count}/{MaxItems})");
        }
        if (!_items.TryGetValue(category, out var list))
        {
            list = new List<T>();
            _items[category] = list;
        }
        foreach (var value in values)
        {
            list.Add(value);
            Added?.Invoke(this, value);
        }
    }

    public T? Max(string category) => _items.GetValueOrDefault(category)?.Max();

    public IEnumerator<T> GetEnumerator() => _items.Values.SelectMany(l => l).GetEnumerator();
    System.Collections.IEnumerator System.Collections.IEnumerable.GetEnumerator() => GetEnumerator();
}

public static class Program
{
    private static string Describe(object o) => o switch
    {
        string s when s.Length > 0 => $"string of {s.Length}",
        int i => $"int {i:X}",
        null => "null",
        _ => o.ToString() ?? string.Empty,
    };

    public static async Task<int> Main(string[] args)
    {
        var store = new Store<string>("fruit");
        store.Added += (_, item) => Console.WriteLine($"added {item}");
        store.Add("fruit", "apple", "pear");
        int total = 0;
        for (int i = 0; i < args.Length; i++)
        {
            total += args[i].Length;
        }
        foreach (var item in store.Where(x => x.StartsWith('a')).OrderBy(x => x))
        {
            total++;
        }
        var verbatim = @"C:\path\file.txt";
        var raw = """
            raw "string" literal
            """;
        char c = '\n';
        long big = 9_000_000_000L;
        decimal money = 12.50m;
        uint hex = 0xFF_00u;
        try
        {
            await Task.Delay(10);
            checked { total *= 2; }
        }
        catch (OverflowException ex) when (ex.Message.Length > 0)
        {
            Console.Error.WriteLine(ex.Message);
        }
        finally
        {
            Console.WriteLine("done");
        }
        var point = new Point(1, 2) { Y = 3 };
        State state = total > 0 ? State.Running : State.Idle;
        Console.WriteLine($"{point} {state} {Describe(total)} {verbatim} {raw} {c} {big} {money} {hex} {store.Max("fruit")}");
        return total is > 0 and < 100 ? 0 : 1;
    }
}
